#pragma once
// Waiting on a descriptor until a deadline, with sub-millisecond precision (the serial read rule
// counts single milliseconds).
#include <chrono>

namespace dornick {

using SteadyClock = std::chrono::steady_clock;

// Waits until `fd` reports one of `events` or `deadline` passes. 1 when ready (the events seen
// in `revents`), 0 on time-out, -1 when the wait itself failed.
int WaitForFd(int fd, short events, SteadyClock::time_point deadline, short& revents);

}  // namespace dornick
