#pragma once
// The ways a person stops a program run from a terminal: Ctrl-C (SIGINT), closing the terminal
// (SIGHUP) and a polite kill (SIGTERM). While an instance lives they no longer end the process:
// each one is noted, and a descriptor becomes readable, so that the event loop can stop the
// running dialog the way its Cancel would.
#include <csignal>

namespace dornick::ui {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable while a stop request waits to be taken; -1 when none could be set up.
    int fd() const { return readFd_; }
    // The stop requests that came since the last call (their signal numbers, the latest one
    // returned), or 0 when none did.
    int take();

    // What the handler does, also for tests and for callers that stop the loop themselves.
    static void request(int signalNumber);

private:
    int readFd_ = -1;
    struct sigaction previous_[3] = {};
};

}  // namespace dornick::ui
