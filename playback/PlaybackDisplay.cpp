// The playback window's display: feeding the chart, the colour squares and bar, the limit texts
// and scale labels, the chart's place, and the graph configuration.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "playback/ChannelControls.h"
#include "playback/DecimalText.h"
#include "playback/LiveGraphDlg.h"
#include "playback/LivePlaybackDataDlg.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;
namespace pb = ids::playback;

// Converts one column of plot values into band samples and appends it. Band k-1 carries plot k,
// matching how RebuildChartBands creates the bands.
void CLivePlaybackDataDlg::PushChartSample(const std::array<float, kPlotCount>& values) {
    // If the bands were not built for every plot, nothing is drawn, so no column can be
    // misassigned.
    if (chart_.BandCount() != kPlotCount) return;
    for (int k = 1; k <= kPlotCount; ++k) {
        COscilloscopeBand& band = chart_.Band(size_t(k - 1));
        const float v = values[size_t(k - 1)];
        // A plot without a channel, a missing value and NaN all draw as a gap.
        if (g_plotTable.channel(k) == 0 || v == kNoDataValue || std::isnan(v)) {
            band.sample = kNoDataSample;
            continue;
        }
        // The value x 100 held to the band's range; the lower limit first, so the maximum
        // wins in a band whose minimum lies above it.
        double s = std::trunc(static_cast<double>(v * 100.0f));
        const double lowest = double(band.minimum) * 100.0, highest = double(band.maximum) * 100.0;
        if (s < lowest) s = lowest;
        if (s > highest) s = highest;
        band.sample = TruncateToInt32(s);
    }
    chart_.AppendColumn();
}

// Fills the whole drawing area, one column per pixel up to the right edge, with gaps. Pending
// columns are dropped first so samples taken before the clear cannot appear after it.
void CLivePlaybackDataDlg::ClearChart() {
    pendingColumns_.clear();
    const int right = chart_.clientRect().right;
    for (int i = 0; i <= right; ++i) {
        // Iterates the bands that exist rather than the plot count, so a partly built chart is
        // also cleared.
        for (size_t b = 0; b < chart_.BandCount(); ++b) chart_.Band(b).sample = kNoDataSample;
        chart_.AppendColumn();
    }
}

// Recreates one band per plot from the plot table's limits and colours; the indicator squares are
// repainted to match.
void CLivePlaybackDataDlg::RebuildChartBands() {
    chart_.RemoveAllBands();
    for (int k = 1; k <= kPlotCount; ++k) {
        auto band = std::make_unique<COscilloscopeBand>();
        band->name = "Band" + std::to_string(k);
        band->minimum = g_plotTable.plot(k).minimum;
        band->maximum = g_plotTable.plot(k).maximum;
        band->pen.colour = g_plotTable.plot(k).colour;
        chart_.AddBand(std::move(band));
    }
    RepaintIndicators();
    RefreshControls();
}

// Sets eleven labels from the scale plot's maximum down to its minimum. With 0 and 100, the step
// is 10, giving 100.0, 90.0 and so on down to 0.0.
void CLivePlaybackDataDlg::UpdateScaleLabels() {
    const int p = g_plotTable.scalePlot;
    // No valid scale plot, or one whose limits are both zero, leaves every label empty.
    if (p < 1 || p > kPlotCount ||
        (g_plotTable.plot(p).minimum == 0 && g_plotTable.plot(p).maximum == 0)) {
        for (std::string& t : scaleText_) t.clear();
        return;
    }
    const float lowest = static_cast<float>(g_plotTable.plot(p).minimum);
    const float highest = static_cast<float>(g_plotTable.plot(p).maximum);
    const float step = (highest - lowest) / 10.0f;
    scaleText_[0] = FormatDecimal("%1.1f", highest);
    for (int k = 1; k <= 9; ++k)
        scaleText_[size_t(k)] = FormatDecimal("%1.1f", highest - static_cast<float>(k) * step);
    // The bottom label is taken from the minimum itself rather than from nine steps of float
    // arithmetic.
    scaleText_[10] = FormatDecimal("%1.1f", lowest);
}

void CLivePlaybackDataDlg::RepaintIndicators() {
    // Everything starts grey, so squares of plots that have lost their channel do not keep an old
    // colour.
    for (int id = pb::kFirstSquare; id <= pb::kLastSquare; ++id)
        window().setColour(id, kNeutralGrey);
    for (int k = 1; k <= kPlotCount; ++k) {
        const int channel = g_plotTable.channel(k);
        if (channel == 0) continue;
        const uint32_t colour = g_plotTable.plot(k).colour;
        window().setColour(pb::PlotMinSquare(k), colour);
        window().setColour(pb::PlotMaxSquare(k), colour);
        // A later plot on the same channel paints over an earlier one.
        window().setColour(kChannelSquare[channel], colour);
    }
    const int p = g_plotTable.scalePlot;
    window().setColour(pb::kColourBar,
                       p >= 1 && p <= kPlotCount ? g_plotTable.plot(p).colour : kNeutralGrey);
    // Limit texts are set for every plot, including those without a channel.
    for (int k = 1; k <= kPlotCount; ++k) {
        minimumText_[size_t(k - 1)] = std::to_string(g_plotTable.plot(k).minimum);
        maximumText_[size_t(k - 1)] = std::to_string(g_plotTable.plot(k).maximum);
    }
    RefreshControls();
}

void CLivePlaybackDataDlg::PositionChart() {
    const Rect place = window().controlRect(pb::kChartPlaceholder);
    chart_.Create(place, *this);
    const Size client = window().clientSize();
    windowRect_ = Rect{0, 0, client.width, client.height};
    // The chart's right edge can only move left: it is clamped between 0 and its current width.
    // With a client width of 800 and a placeholder at 100, the visible width is 700 less the
    // chart's edge.
    if (!chart_.clientRect().empty()) {
        // The drawing area ends where the window does: columns enter where they are seen.
        const int visible = windowRect_.right - (place.left + COscilloscopeCtrl::kEdge);
        chart_.SetClientRight(std::max(0, std::min(visible, chart_.clientRect().right)));
    }
}

// The chart is rebuilt after the modal dialog because its bands and old columns follow the
// previous limits. The relayout timer starts only once the settings are saved.
void CLivePlaybackDataDlg::ConfigureGraph() {
    CLiveGraphDlg graph(this);
    ReadScaleBoxes();
    graph.DoModal();
    RebuildChartBands();
    ClearChart();
    UpdateScaleLabels();
    RefreshControls();
    if (!SaveSettings()) return;
    SetTimer(TimerRelayout, 100);
}

}  // namespace dornick
