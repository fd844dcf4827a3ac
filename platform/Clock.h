#pragma once
// All waiting in the library goes through the Clock, so that tests can run on virtual time.
#include <cstdint>
#include <memory>

namespace dornick {

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, monotonic.
    virtual int64_t nowMs() = 0;
    virtual void sleep(int64_t ms) = 0;
    virtual LocalTime localTime() = 0;
};

class RealClock final : public Clock {
public:
    int64_t nowMs() override;
    void sleep(int64_t ms) override;
    LocalTime localTime() override;
};

// Time that moves only when someone sleeps or advances it.
class VirtualClock final : public Clock {
public:
    int64_t nowMs() override { return now_; }
    void sleep(int64_t ms) override { if (ms > 0) now_ += ms; }
    LocalTime localTime() override { return local_; }
    void advanceTo(int64_t t) { if (t > now_) now_ = t; }
    void setLocalTime(const LocalTime& t) { local_ = t; }

private:
    int64_t now_ = 0;
    LocalTime local_{2024, 3, 9, 14, 5, 7};
};

// The process-wide clock (a RealClock unless a test installs another).
Clock& clock();
// Installs `c` as the process-wide clock (nullptr: the real one); returns the one it replaced.
Clock* setClock(Clock* c);

}  // namespace dornick
