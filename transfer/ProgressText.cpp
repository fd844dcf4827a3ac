#include "transfer/ProgressText.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/Percent.h"

namespace dornick {

void ProgressText::start(int64_t nowMs, int minimum, int maximum, int64_t work) {
    minimum_ = minimum;
    maximum_ = maximum;
    work_ = std::max<int64_t>(work, 0);
    startMs_ = nowMs;
    startDone_ = 0;
    started_ = false;
}

std::string ProgressText::at(int64_t nowMs, int position, int64_t workDone) {
    const int64_t span = int64_t{maximum_} - minimum_;
    if (span <= 0) return {};
    const int64_t done = std::clamp<int64_t>(int64_t{position} - minimum_, 0, span);
    const int percent = ui::PercentOf(done, span);
    // The pace: of the work's own measure when it has one, else of the bar.
    const int64_t whole = work_ > 0 ? work_ : span;
    const int64_t worked = work_ > 0 ? std::clamp<int64_t>(workDone, 0, work_) : done;
    // The clock starts with the first step that moves the bar: waiting for a device to answer
    // before that is not the work's pace.
    if (!started_ && done > 0) {
        started_ = true;
        startMs_ = nowMs;
        startDone_ = worked;
    }
    char text[96];
    const int64_t elapsed = nowMs - startMs_;
    const int64_t moved = worked - startDone_;
    if (started_ && done < span && elapsed >= kSettleMs && moved > 0) {
        const int64_t left = (whole - worked) * elapsed / moved;
        std::snprintf(text, sizeof text, "%d%% - about %s left", percent,
                      DurationText(left).c_str());
    } else {
        std::snprintf(text, sizeof text, "%d%%", percent);
    }
    return text;
}

std::string DurationText(int64_t ms) {
    int64_t s = (std::max<int64_t>(ms, 0) + 999) / 1000;
    char text[48];
    if (s < 60) {
        std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(s));
    } else if (s < 10 * 60) {
        s = (s + 4) / 5 * 5;  // to 5 s: a count-down by the second would only flicker
        if (s % 60 == 0)
            std::snprintf(text, sizeof text, "%lld min", static_cast<long long>(s / 60));
        else
            std::snprintf(text, sizeof text, "%lld min %lld s", static_cast<long long>(s / 60),
                          static_cast<long long>(s % 60));
    } else if (s < 3600) {
        std::snprintf(text, sizeof text, "%lld min", static_cast<long long>((s + 59) / 60));
    } else {
        const int64_t m = (s + 59) / 60;
        std::snprintf(text, sizeof text, "%lld h %lld min", static_cast<long long>(m / 60),
                      static_cast<long long>(m % 60));
    }
    return text;
}

}  // namespace dornick
