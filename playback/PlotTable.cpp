/*
 * Defines the process-wide playback state declared in the header, and the fixed colour of each
 * plot.
 */
#include "playback/PlotTable.h"

namespace dornick {

PlotTable g_plotTable;
AnalogScaleTexts g_analogScaleTexts;
int32_t g_decodeFailures = 0;
int32_t g_lastSizeType = 0;

uint32_t PlotColour(int k) {
    // White, RGB(0, 100, 255), magenta, RGB(0, 255, 255), red, green.
    static constexpr uint32_t kColours[kPlotCount] = {0xFFFFFF, 0xFF6400, 0xFF00FF,
                                                      0xFFFF00, 0x0000FF, 0x00FF00};
    // Any k outside 1-6 gets the neutral grey, so a scale plot or source of 0 never indexes the
    // table.
    return k >= 1 && k <= kPlotCount ? kColours[k - 1] : kNeutralGrey;
}

}  // namespace dornick
