#pragma once
// dornick, the command line: every operation of the library from a shell or a script.
#include <string>
#include <vector>

#include "cli/Command.h"

namespace dornick::cli {

// Runs the command in `args` (without the program's name) and returns its exit code. Output
// goes to `io.out`, progress, messages and questions to `io.err`; answers are read from
// `io.in` when it is a terminal.
int Run(const std::vector<std::string>& args, const Streams& io);

}  // namespace dornick::cli
