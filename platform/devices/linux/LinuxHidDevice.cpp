#include "platform/devices/linux/LinuxHidDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Trace.h"
#include "platform/devices/linux/FdWait.h"
#include "platform/devices/linux/HidReportWriter.h"

namespace dornick {

namespace {
SteadyClock::time_point deadlineAfter(int timeoutMs) {
    return SteadyClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
}
}  // namespace

LinuxHidDevice::LinuxHidDevice(UniqueFd fd, bool numbered)
    : fd_(std::make_shared<const UniqueFd>(std::move(fd))),
      numbered_(numbered),
      writer_(std::make_shared<HidReportWriter>(fd_)) {}

LinuxHidDevice::~LinuxHidDevice() {
    writer_->stop();
}

bool LinuxHidDevice::write(const uint8_t* report, size_t length, int timeoutMs) {
    // hidraw takes the report id as the first byte, 0 for devices without numbered reports
    // (the kernel leaves it off the wire then): the protocols' layout as it is.
    if (length == 0) return false;
    return writer_->write(report, length, deadlineAfter(timeoutMs));
}

bool LinuxHidDevice::writeLast(const uint8_t* report, size_t length, int timeoutMs) {
    if (length == 0) return false;
    return writer_->writeLast(report, length, std::chrono::milliseconds(std::max(timeoutMs, 0)));
}

long LinuxHidDevice::read(uint8_t* report, size_t length, int timeoutMs) {
    if (length == 0) return 0;
    const auto deadline = deadlineAfter(timeoutMs);
    // An unnumbered report arrives without its id byte: read it in behind a 0.
    uint8_t* into = numbered_ ? report : report + 1;
    const size_t room = numbered_ ? length : length - 1;
    for (;;) {
        short revents = 0;
        const int ready = WaitForFd(fd_->get(), POLLIN, deadline, revents);
        if (ready < 0) return -1;
        if (ready == 0) return 0;
        if ((revents & (POLLERR | POLLNVAL)) || ((revents & POLLHUP) && !(revents & POLLIN))) {
            Trace("HID read: the device went away");
            return -1;
        }
        const ssize_t n = ::read(fd_->get(), into, room);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            TraceErrno("HID read");
            return -1;
        }
        // End of file: the node went away.
        if (n == 0 && room > 0) {
            Trace("HID read: the device went away");
            return -1;
        }
        if (numbered_) return static_cast<long>(n);
        report[0] = 0;
        return static_cast<long>(n) + 1;
    }
}

std::unique_ptr<HidDevice> OpenLinuxHidDevice(const std::string& path, bool numbered,
                                              OpenFor purpose) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        TraceErrno(("open " + path).c_str());
        return nullptr;
    }
    // One program at a time writes a device: two firmware updates whose packets interleaved
    // on one bootloader would leave it with neither firmware. The lock goes with the
    // descriptor.
    if (purpose == OpenFor::Use && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        TraceErrno(("lock " + path).c_str(), error);
        fd.reset();
        errno = error;
        return nullptr;
    }
    return std::make_unique<LinuxHidDevice>(std::move(fd), numbered);
}

}  // namespace dornick
