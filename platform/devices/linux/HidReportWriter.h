#pragma once
// Writes HID output reports with a bound on the caller's wait. A hidraw write blocks inside the
// kernel until the device takes the report (or the USB stack gives up after seconds), whatever
// O_NONBLOCK says, so the write runs on a worker thread that the caller can leave behind.
//
// What a false result means: the deadline is checked just before a report is handed to
// write(), and a report that missed that check never reaches the device. One that passed it
// is the kernel's and cannot be withdrawn: it may reach the device after the caller was told
// false, for as long as the kernel call lasts. Such a stuck write holds the device; a later
// report waits behind it within its own time-out and is dropped when that passes first. Only
// the last report (writeLast) stays queued behind a stuck write beyond its time-out.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/devices/linux/FdWait.h"
#include "platform/posix/UniqueFd.h"

namespace dornick {

class HidReportWriter : public std::enable_shared_from_this<HidReportWriter> {
public:
    explicit HidReportWriter(std::shared_ptr<const UniqueFd> fd) : fd_(std::move(fd)) {}
    // True when the whole report was written before `deadline`. Fails at once after
    // writeLast.
    bool write(const uint8_t* report, size_t length, SteadyClock::time_point deadline);
    // Writes the last report of this handle, one that must reach the device (the end of
    // programming). It goes out after a report stuck in the kernel, however long that write
    // lasts, also after stop(); it then has `timeout` of its own from the moment the device
    // is free. True when it was written within `timeout` from now.
    bool writeLast(const uint8_t* report, size_t length, std::chrono::milliseconds timeout);
    // Ends the worker once the last report, if one is queued, went out or failed. A worker
    // stuck in the kernel finishes on its own and then lets go of the descriptor.
    void stop();

private:
    struct Job {
        std::vector<uint8_t> report;
        SteadyClock::time_point deadline{};
        // The last report: its deadline is set when the worker takes it up.
        bool last = false;
        std::chrono::milliseconds timeout{0};
    };

    bool startWorker();
    // Hands `job` to the worker and waits for it until `deadline`.
    bool submit(std::unique_lock<std::mutex>& lock, Job job, SteadyClock::time_point deadline);
    void run();

    std::shared_ptr<const UniqueFd> fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread worker_;
    // Reports handed over and not yet taken up by the worker, oldest first.
    std::deque<Job> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    bool lastTaken_ = false;
    uint64_t submitted_ = 0;
    uint64_t completed_ = 0;
    // The result of the job completed last; one caller at a time waits, for the newest job.
    bool lastResult_ = false;
};

}  // namespace dornick
