#pragma once
// What the playback window charts, shared by the window, the graph configuration and the
// settings file, for as long as the library is loaded: six plots (colour, source channel,
// limits) and the plot whose limits label the vertical scale, and the analog scaling texts.
#include <array>
#include <cstdint>
#include <string>

#include "logdata/Channels.h"

namespace dornick {

inline constexpr int kPlotCount = 6;
// A channel value or chart sample meaning "no value to draw".
inline constexpr int32_t kNoDataSample = 11263215;
inline constexpr float kNoDataValue = kNoSourceValue;
// Squares and swatches of plots without a source, and the bar without a scale plot.
inline constexpr uint32_t kNeutralGrey = 0xDCDCDC;

struct PlotSlot {
    uint32_t colour = 0;  // 0x00BBGGRR
    int32_t source = 0;   // ChannelIndex; 0: none
    int32_t minimum = 0;
    int32_t maximum = 0;
};

struct PlotTable {
    std::array<PlotSlot, kPlotCount> plotSlots{};
    int32_t scalePlot = 0;  // 0: none; 1-6: the plot labelling the vertical scale

    // Plot k, 1-6.
    PlotSlot& plot(int k) { return plotSlots[size_t(k - 1)]; }
    const PlotSlot& plot(int k) const { return plotSlots[size_t(k - 1)]; }
    // The source of plot k when it names a channel 1-24, else 0: a source read from a file
    // or set by anyone never indexes outside the channel values.
    int channel(int k) const {
        const int32_t s = plot(k).source;
        return s > 0 && s < kChannelCount ? s : 0;
    }
};

// The fixed colour of plot k, set every time the window opens.
uint32_t PlotColour(int k);

// The analog scaling as last read from the window's boxes: Analog 1 at 0 V and 5 V, then
// Analog 2; each at most 19 characters.
struct AnalogScaleTexts {
    static constexpr size_t kMaxLength = 19;
    std::array<std::string, 4> text;
};

// The process-wide state of the playback window.
extern PlotTable g_plotTable;
extern AnalogScaleTexts g_analogScaleTexts;
// Consecutive live samples that failed to decode.
extern int32_t g_decodeFailures;
// The size type of the window's previous resize.
extern int32_t g_lastSizeType;

}  // namespace dornick
