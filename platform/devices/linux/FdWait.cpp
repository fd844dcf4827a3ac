/*
 * Polls one descriptor with ppoll until a deadline, recomputing the remaining nanoseconds on each
 * pass so a wait interrupted by a signal resumes with only the time left.
 */
#include "platform/devices/linux/FdWait.h"

#include <poll.h>

#include <cerrno>

namespace dornick {

int WaitForFd(int fd, short events, SteadyClock::time_point deadline, short& revents) {
    for (;;) {
        const auto now = SteadyClock::now();
        // A deadline already past still polls once, with a zero time-out.
        const auto left = now < deadline ? deadline - now : SteadyClock::duration::zero();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd p{fd, events, 0};
        const int r = ::ppoll(&p, 1, &ts, nullptr);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        revents = p.revents;
        return r > 0 ? 1 : 0;
    }
}

}  // namespace dornick
