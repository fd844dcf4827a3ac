#pragma once
// The strip chart done the plain way, step by step as the platform did it: every append fills
// the three rightmost columns, copies the whole picture 3 pixels to the left onto itself,
// redraws the grid over the six rightmost columns and draws each band's segment. The ring in
// the chart must give exactly these pixels; the benchmark measures both.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chart/LinePixels.h"
#include "chart/OscilloscopeCtrl.h"

namespace dornick::test {

class ScrollCopyChart {
public:
    struct Band {
        int32_t minimum = 0, maximum = 0;
        uint32_t colour = 0;  // 0x00BBGGRR
        int32_t sample = 0;
        int32_t previousY = 0;
    };

    // A chart whose drawing area is width x height (its window is 2 pixels larger).
    ScrollCopyChart(int width, int height)
        : width_(width), height_(height), right_(width), pixels_(size_t(width * height)) {
        const uint32_t background = ChartArgb(COscilloscopeCtrl::kBackground);
        std::fill(pixels_.begin(), pixels_.end(), background);
        drawGrid(0, width_);
    }

    void setRight(int right) { right_ = right; }
    Band& addBand(int32_t minimum, int32_t maximum, uint32_t colour) {
        bands_.push_back(Band{minimum, maximum, colour, 0, height_ + 1});
        return bands_.back();
    }
    Band& band(size_t i) { return bands_[i]; }

    void append() {
        const int right = std::clamp(right_, 0, width_);
        const uint32_t background = ChartArgb(COscilloscopeCtrl::kBackground);
        // Fill the three rightmost columns.
        for (int y = 0; y < height_; ++y)
            for (int x = std::max(0, right - 3); x < right; ++x) at(x, y) = background;
        // Copy the picture onto itself, 3 pixels to the left, as far as there is a source.
        const int copied = std::min(right, width_ - 3);
        for (int y = 0; y < height_ && copied > 0; ++y)
            std::memmove(&at(0, y), &at(3, y), size_t(copied) * sizeof(uint32_t));
        drawGrid(right - 6, right);
        for (Band& b : bands_) {
            const int32_t y = COscilloscopeCtrl::RowOf(b.sample, b.minimum, b.maximum, height_);
            if (b.previousY == height_ + 1) b.previousY = y;
            const uint32_t colour = ChartArgb(b.colour);
            chart::ForEachLinePixel(right - 14, b.previousY, right - 11, y, width_, height_,
                                    [&](int x, int py) { at(x, py) = colour; });
            b.previousY = y;
        }
    }

    // The columns the window shows, in order.
    std::vector<uint32_t> picture() const {
        const int right = std::clamp(right_, 0, width_);
        std::vector<uint32_t> out;
        out.reserve(size_t(right * height_));
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < right; ++x) out.push_back(pixels_[size_t(y * width_ + x)]);
        return out;
    }

private:
    uint32_t& at(int x, int y) { return pixels_[size_t(y * width_ + x)]; }

    // Grid lines every 25 rows, the first, third, fifth ... three rows thick, over [from, to).
    void drawGrid(int from, int to) {
        const uint32_t grid = ChartArgb(COscilloscopeCtrl::kGrid);
        int line = 0;
        for (int y = 0; y < height_; y += 25, ++line) {
            for (int r = y - 1; r <= y + 1; ++r) {
                if ((r != y && line % 2 != 0) || r < 0 || r >= height_) continue;
                for (int x = std::max(from, 0); x < std::min(to, width_); ++x) at(x, r) = grid;
            }
        }
    }

    int width_, height_, right_;
    std::vector<uint32_t> pixels_;
    std::vector<Band> bands_;
};

}  // namespace dornick::test
