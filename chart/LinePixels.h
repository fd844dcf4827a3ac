#pragma once
// The pixels of a one-pixel line as the platform draws its cosmetic lines (the diamond rule for
// lines between whole pixels): the start pixel is drawn and the end pixel is not; a flat line
// (|dy| <= |dx|) gets one pixel per column at the nearest row, a steep one one pixel per row at
// the nearest column; a line passing halfway between two pixels takes the upper one of a
// column, the left one of a row.
#include <cstdint>

namespace dornick::chart {

namespace detail {

// Walks the nearest whole offsets of i * num / den for i = first, first + 1, ..., with
// num <= den: one division to start, then only additions. A half goes down or up.
class NearestSteps {
public:
    NearestSteps(int64_t first, int64_t num, int64_t den, bool halfUp)
        : step_(2 * __int128{num}), den_(2 * __int128{den}) {
        const __int128 n = 2 * __int128{first} * num + den - (halfUp ? 0 : 1);
        off_ = int64_t(n / den_);
        rem_ = n % den_;
    }
    int64_t offset() const { return off_; }
    void next() {
        rem_ += step_;
        if (rem_ >= den_) {
            rem_ -= den_;
            ++off_;
        }
    }

private:
    __int128 step_, den_, rem_;
    int64_t off_;
};

// The steps i in [0, steps) whose coordinate `start + sign * i` lies in [0, limit).
inline bool VisibleSteps(int64_t start, int sign, int64_t steps, int64_t limit, int64_t& first,
                         int64_t& last) {
    if (sign > 0) {
        first = -start;
        last = limit - 1 - start;
    } else {
        first = start - (limit - 1);
        last = start;
    }
    if (first < 0) first = 0;
    if (last > steps - 1) last = steps - 1;
    return first <= last;
}

}  // namespace detail

// Calls plot(x, y) for every pixel of the line from (x0, y0) towards (x1, y1) that lies inside
// [0, width) x [0, height). Only those pixels are visited, however far outside the line runs,
// so a line to a point millions of rows away costs no more than its visible part.
template <class Plot>
void ForEachLinePixel(int x0, int y0, int x1, int y1, int width, int height, Plot&& plot) {
    const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    int64_t first, last;
    if (adx >= ady) {
        if (adx == 0) return;  // no line: its only pixel is its end point
        if (!detail::VisibleSteps(x0, sx, adx, width, first, last)) return;
        // A tie takes the upper row: the one nearer the start when the line goes down.
        detail::NearestSteps off(first, ady, adx, sy < 0);
        for (int64_t i = first; i <= last; ++i, off.next()) {
            const int64_t y = y0 + sy * off.offset();
            if (y >= 0 && y < height) plot(int(x0 + sx * i), int(y));
        }
    } else {
        if (!detail::VisibleSteps(y0, sy, ady, height, first, last)) return;
        // A tie takes the left column.
        detail::NearestSteps off(first, adx, ady, sx < 0);
        for (int64_t i = first; i <= last; ++i, off.next()) {
            const int64_t x = x0 + sx * off.offset();
            if (x >= 0 && x < width) plot(int(x), int(y0 + sy * i));
        }
    }
}

}  // namespace dornick::chart
