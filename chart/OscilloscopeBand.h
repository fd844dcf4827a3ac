#pragma once
// One trace of the strip chart: a plain record the owner fills and the chart draws.
#include <cstdint>
#include <string>

namespace dornick {

// A solid pen one pixel wide.
struct ChartPen {
    uint32_t colour = 0;  // 0x00BBGGRR
};

class COscilloscopeBand {
public:
    int32_t minimum = 0;    // value at the bottom of the chart, in the channel's unit
    int32_t maximum = 0;    // value at the top
    int32_t currentY = 0;   // pixel row of the newest point
    int32_t previousY = 0;  // row of the point before; the chart's bottom + 1: none yet
    ChartPen pen;
    std::string name;
    int32_t sample = 0;  // newest value x 100, stored by the owner before each append
};

}  // namespace dornick
