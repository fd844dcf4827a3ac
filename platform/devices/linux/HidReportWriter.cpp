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
        // A caller that gave up must not see its report go out later. Past this check the
        // report is the kernel's: write() may block and send it long after the deadline.
        if (SteadyClock::now() >= deadline) return false;
        const ssize_t n = ::write(fd, report.data(), report.size());
        if (n >= 0) return static_cast<size_t>(n) == report.size();
        if (errno != EAGAIN && errno != EINTR) return false;
    }
}

}  // namespace

bool HidReportWriter::startWorker() {
    if (worker_.joinable()) return true;
    try {
        worker_ = std::thread([self = shared_from_this()] { self->run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool HidReportWriter::submit(std::unique_lock<std::mutex>& lock, Job job,
                             SteadyClock::time_point deadline) {
    if (!startWorker()) return false;
    queue_.push_back(std::move(job));
    const uint64_t ticket = ++submitted_;
    changed_.notify_all();
    if (!changed_.wait_until(lock, deadline, [&] { return completed_ >= ticket; })) return false;
    return lastResult_;
}

bool HidReportWriter::write(const uint8_t* report, size_t length,
                            SteadyClock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (stopping_ || lastTaken_) return false;
    // An earlier write still stuck in the kernel holds the device.
    if (!changed_.wait_until(lock, deadline, [&] { return !busy_ && queue_.empty(); }))
        return false;
    Job job;
    job.report.assign(report, report + length);
    job.deadline = deadline;
    return submit(lock, std::move(job), deadline);
}

bool HidReportWriter::writeLast(const uint8_t* report, size_t length,
                                std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (stopping_ || lastTaken_) return false;
    lastTaken_ = true;
    Job job;
    job.report.assign(report, report + length);
    job.last = true;
    job.timeout = timeout;
    return submit(lock, std::move(job), SteadyClock::now() + timeout);
}

void HidReportWriter::stop() {
    bool pending = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        pending = busy_ || !queue_.empty();
        changed_.notify_all();
    }
    if (!worker_.joinable()) return;
    // A worker blocked in the kernel, or with the last report still to send, keeps this
    // object (and the descriptor) alive until it is done; nobody waits for it.
    if (pending)
        worker_.detach();
    else
        worker_.join();
}

void HidReportWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) break;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        if (job.last) job.deadline = SteadyClock::now() + job.timeout;
        lock.unlock();
        const bool ok = writeReport(fd_->get(), job.report, job.deadline);
        lock.lock();
        lastResult_ = ok;
        ++completed_;
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace dornick
