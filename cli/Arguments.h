#pragma once
// The command line's words: the options every command takes, the command, its operands and
// its own options.
#include <map>
#include <string>
#include <vector>

#include "platform/ui/terminal/TerminalUi.h"

namespace dornick::cli {

struct Invocation {
    std::string command;
    std::vector<std::string> operands;
    // The command's own options by their long name ("name", "to", "via", "output",
    // "pod-window"); "watch" has the value "1", and so have "csv" and "seconds"; "define" holds
    // every --define, one per line.
    std::map<std::string, std::string> options;
    // Options of every command.
    std::vector<std::string> devices;  // --device NODE, once per kind
    bool simulator = false;
    // --simulator-reset: the simulated devices forget what earlier commands left in them.
    bool simulatorReset = false;
    bool json = false;
    bool help = false;
    bool version = false;
    ui::Answers answers = ui::Answers::Ask;
};

// Reads `args` (without the program's name). False, with `error` saying what is wrong, for
// words it does not know or options without their value; whether a command takes an option
// is checked by the command table.
bool ParseArguments(const std::vector<std::string>& args, Invocation& invocation,
                    std::string& error);

}  // namespace dornick::cli
