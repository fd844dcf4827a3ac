#include "platform/devices/linux/HidReportWriter.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace dornick {

namespace {

// One write() is one report: a short write would send a malformed one, so it counts as failed.
bool writeReport(int fd, const std::vector<uint8_t>& report, SteadyClock::time_point deadline) {
    for (;;) {
        short revents = 0;
        if (WaitForFd(fd, POLLOUT, deadline, revents) != 1) return false;
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
        // A caller that gave up must not see its report go out later.
        if (SteadyClock::now() >= deadline) return false;
        const ssize_t n = ::write(fd, report.data(), report.size());
        if (n >= 0) return static_cast<size_t>(n) == report.size();
        if (errno != EAGAIN && errno != EINTR) return false;
    }
}

}  // namespace

bool HidReportWriter::write(const uint8_t* report, size_t length,
                            SteadyClock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (stopping_) return false;
    // An earlier write still stuck in the kernel holds the device.
    if (!changed_.wait_until(lock, deadline, [&] { return !busy_; })) return false;
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([self = shared_from_this()] { self->run(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    job_.assign(report, report + length);
    jobDeadline_ = deadline;
    busy_ = true;
    const uint64_t ticket = ++submitted_;
    changed_.notify_all();
    if (!changed_.wait_until(lock, deadline, [&] { return completed_ >= ticket; })) return false;
    return lastResult_;
}

void HidReportWriter::stop() {
    bool inFlight = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        inFlight = busy_;
        changed_.notify_all();
    }
    if (!worker_.joinable()) return;
    // A worker blocked in the kernel keeps this object (and the descriptor) alive until the
    // write returns; nobody waits for it.
    if (inFlight)
        worker_.detach();
    else
        worker_.join();
}

void HidReportWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || completed_ < submitted_; });
        if (stopping_) break;
        const std::vector<uint8_t> job = std::move(job_);
        const SteadyClock::time_point deadline = jobDeadline_;
        lock.unlock();
        const bool ok = writeReport(fd_->get(), job, deadline);
        lock.lock();
        lastResult_ = ok;
        completed_ = submitted_;
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace dornick
