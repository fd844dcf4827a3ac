#pragma once
// What every command of the command line shares: the exit codes, the outcome it reports, the
// context it runs in, and the table of commands.
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Json.h"
#include "platform/ui/terminal/TerminalUi.h"

namespace dornick::cli {

enum ExitCode : int {
    kExitDone = 0,
    kExitFailed = 1,  // the operation failed; its message was printed
    kExitUsage = 2,
    kExitNoDevice = 3,
    kExitInterrupted = 4,  // stopped by Ctrl-C, a closed terminal or SIGTERM
};

struct Streams {
    int in = 0;
    int out = 1;
    int err = 2;
};

// How a command ended: its exit code, and the word the JSON outcome gives for it.
struct Outcome {
    int exitCode = kExitDone;
    std::string name = "done";
    // Why it did not end well, when no message box of the operation said so.
    std::string error;
    // The person at the terminal was told already.
    bool told = false;

    static Outcome Done() { return {}; }
    static Outcome Failed(std::string why = {}) {
        return {kExitFailed, "failed", std::move(why), true};
    }
    static Outcome Usage(std::string why, bool told = false) {
        return {kExitUsage, "usage", std::move(why), told};
    }
    static Outcome NoDevice(std::string why = {}) {
        return {kExitNoDevice, "device_not_found", std::move(why), true};
    }
    static Outcome Interrupted() { return {kExitInterrupted, "interrupted", {}, true}; }
    static Outcome NotAvailable(std::string why) {
        return {kExitFailed, "not_available", std::move(why), true};
    }
};

struct Context {
    const Invocation& invocation;
    Streams io;
    bool simulated = false;
    // The command's own members of the JSON object.
    Json result = Json::Object();

    // A line of the command's output (standard output), unless JSON was asked for; false when
    // nobody reads that output any more.
    bool say(const std::string& text) const;
    // A note for the person at the terminal (standard error).
    void tell(const std::string& text) const;
    // The terminal backend's settings for a dialog whose progress counts `unit`.
    ui::TerminalSettings terminal(const std::string& unit) const;
};

struct CommandEntry {
    const char* name;
    const char* synopsis;
    const char* summary;
    const char* details;
    size_t operands;
    std::vector<std::string> options;
    Outcome (*run)(Context&);
    // Its operands are files it reads: one that cannot be read is said so ("No such file or
    // directory") before anything runs, rather than as a file of the wrong kind.
    bool readsFiles = false;
};

const std::vector<CommandEntry>& Commands();
const CommandEntry* FindCommand(const std::string& name);

// The commands' runs.
Outcome RunDevices(Context& c);
Outcome RunWriteMap(Context& c);
Outcome RunFlash(Context& c);
Outcome RunUpdateLiveTuner(Context& c);
Outcome RunDownloadLogs(Context& c);
Outcome RunExportCsv(Context& c);
Outcome RunLogInfo(Context& c);
Outcome RunStatus(Context& c);
// Log analysis: log files only, no device.
Outcome RunChannels(Context& c);
Outcome RunLogStats(Context& c);
Outcome RunPlot(Context& c);
Outcome RunCells(Context& c);
Outcome RunCompare(Context& c);

}  // namespace dornick::cli
