// dornick: the command line.
#include <csignal>
#include <string>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char** argv) {
    // A reader that went away (dornick ... | head) ends the output, not the process: a flash is
    // never cut off by a closed pipe. Only a status watch, whose output is all it does, ends.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return dornick::cli::Run(args, dornick::cli::Streams{});
}
