#include "platform/devices/linux/LinuxSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Trace.h"
#include "platform/devices/linux/FdWait.h"
#include "platform/devices/linux/SerialBaudRate.h"

namespace dornick {

namespace {

using std::chrono::milliseconds;

// After a byte arrived, a read ends when no further byte follows within this interval.
constexpr milliseconds kReadIntervalTimeout{1};
// Cap on the per-byte allowances, so that absurd lengths cannot overflow the clock arithmetic.
constexpr size_t kMaxTimedBytes = 1u << 20;

void configureRawLine(int fd) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    // Non-blocking reads then report "no data" as EAGAIN, and 0 only at hang-up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
}

bool isGone(short revents) {
    return (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

}  // namespace

LinuxSerialPort::~LinuxSerialPort() {
    if (fd_) ::ioctl(fd_.get(), TIOCNXCL);
}

bool LinuxSerialPort::write(const uint8_t* data, size_t length) {
    const auto deadline = SteadyClock::now() + milliseconds(kSerialWriteTimeoutBaseMs) +
                          milliseconds(std::min(length, kMaxTimedBytes));
    size_t sent = 0;
    while (sent < length) {
        short revents = 0;
        if (WaitForFd(fd_.get(), POLLOUT, deadline, revents) != 1) {
            Trace("serial write: %zu of %zu bytes out when the time ran out", sent, length);
            return false;
        }
        if (isGone(revents)) {
            Trace("serial write: the port went away");
            return false;
        }
        const ssize_t n = ::write(fd_.get(), data + sent, length - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            TraceErrno("serial write");
            return false;
        }
    }
    return true;
}

long LinuxSerialPort::read(uint8_t* data, size_t length) {
    if (length == 0) return 0;
    const auto total = SteadyClock::now() + milliseconds(1 + std::min(length, kMaxTimedBytes));
    auto deadline = total;
    size_t got = 0;
    while (got < length) {
        short revents = 0;
        const int ready = WaitForFd(fd_.get(), POLLIN, deadline, revents);
        if (ready < 0) return -1;
        if (ready == 0) break;
        const ssize_t n = ::read(fd_.get(), data + got, length - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
            deadline = std::min(total, SteadyClock::now() + kReadIntervalTimeout);
        } else if (n == 0) {
            // End of file on a tty: it was hung up (unplugged).
            if (isGone(revents)) {
                Trace("serial read: the port was hung up");
                return -1;
            }
        } else if (errno != EAGAIN && errno != EINTR) {
            TraceErrno("serial read");
            return -1;
        }
    }
    return static_cast<long>(got);
}

std::unique_ptr<SerialPort> OpenLinuxSerialPort(const std::string& path) {
    // A port another program opened with TIOCEXCL fails here with EBUSY.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        TraceErrno(("open " + path).c_str());
        return nullptr;
    }
    // Programs that lock ports with flock instead keep us out here.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        TraceErrno(("lock " + path).c_str(), error);
        fd.reset();
        // The caller learns why from errno.
        errno = error;
        return nullptr;
    }
    // Keep others out while we hold the port. As with the line settings, the results are not
    // examined: a driver that refuses still leaves a usable port.
    ::ioctl(fd.get(), TIOCEXCL);
    configureRawLine(fd.get());
    SetSerialBaudRate(fd.get(), kLiveTunerBaudRate);
    return std::make_unique<LinuxSerialPort>(std::move(fd));
}

}  // namespace dornick
