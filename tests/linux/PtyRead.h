#pragma once
// Reading the device end of a pty that stands in for a device node.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

namespace dornick::linuxtest {

// Everything the device end receives until the other end is closed (or `limit` passes).
inline std::vector<uint8_t> ReadUntilClosed(int fd, std::chrono::milliseconds limit) {
    std::vector<uint8_t> got;
    const auto end = std::chrono::steady_clock::now() + limit;
    uint8_t buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) got.insert(got.end(), buffer, buffer + n);
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;  // EIO: the node is let go
    }
    return got;
}

}  // namespace dornick::linuxtest
