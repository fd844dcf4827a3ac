#pragma once
// Writes HID output reports with a bound on the caller's wait. A hidraw write blocks inside the
// kernel until the device takes the report (or the USB stack gives up after seconds), whatever
// O_NONBLOCK says, so the write runs on a worker thread that the caller can leave behind. A
// write still stuck when the next one comes delays that one within its own time-out.
#include <condition_variable>
#include <cstdint>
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
    // True when the whole report was written before `deadline`.
    bool write(const uint8_t* report, size_t length, SteadyClock::time_point deadline);
    // Ends the worker; one stuck in the kernel finishes on its own and then lets go of the
    // descriptor.
    void stop();

private:
    void run();

    std::shared_ptr<const UniqueFd> fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread worker_;
    std::vector<uint8_t> job_;
    SteadyClock::time_point jobDeadline_{};
    bool busy_ = false;
    bool stopping_ = false;
    uint64_t submitted_ = 0;
    uint64_t completed_ = 0;
    bool lastResult_ = false;
};

}  // namespace dornick
