#pragma once
// What a progress bar says beside its bar: how far the work is, and once its pace is known, about
// how long it has left ("37% - about 2 min 10 s left").
#include <cstdint>
#include <string>

namespace dornick {

class ProgressText {
public:
    // The pace is judged only after this long, so that a slow first step does not mislead.
    static constexpr int64_t kSettleMs = 3000;

    // A new range starts the count afresh. `work`: for work whose steps differ in cost, the
    // whole of it in a measure of its own; the time left then goes by that measure.
    void start(int64_t nowMs, int minimum, int maximum, int64_t work = 0);
    // The text for `position` at `nowMs`, with `workDone` of the range's work when it has one.
    std::string at(int64_t nowMs, int position, int64_t workDone = 0);

private:
    int minimum_ = 0;
    int maximum_ = 0;
    int64_t work_ = 0;
    int64_t startMs_ = 0;
    int64_t startDone_ = 0;
    bool started_ = false;
};

// "45 s", "2 min 10 s", "14 min", "1 h 5 min": a duration as people say it, rounded up.
std::string DurationText(int64_t ms);

}  // namespace dornick
