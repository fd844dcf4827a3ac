#pragma once
// How far work is, in whole percent, the same wherever a bar shows it.
#include <algorithm>
#include <cstdint>

namespace dornick::ui {

// `done` of `span` in whole percent: the tenth it rounds to, cut to its whole part, so that
// "26%" always stands beside a "Progress: 26.x%" printed with one decimal from the same count.
inline int PercentOf(int64_t done, int64_t span) {
    if (span <= 0) return 0;
    done = std::clamp<int64_t>(done, 0, span);
    return static_cast<int>((done * 1000 + span / 2) / span / 10);
}

}  // namespace dornick::ui
