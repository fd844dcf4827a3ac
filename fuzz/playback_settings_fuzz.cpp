// A settings file can hold any numbers, and a record any values: the plot table read from the
// first 92 bytes drives the chart's bands, the scale labels and the squares, and the rest of
// the input, as single-precision values, goes to the chart six at a time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "playback/LivePlaybackDataDlg.h"
#include "playback/PlaybackSettings.h"

using namespace dornick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < kSettingsFileSize) return 0;
    PlaybackSettings settings;
    if (!DecodeSettings(std::vector<unsigned char>(bytes, bytes + kSettingsFileSize), settings))
        std::abort();
    for (int k = 1; k <= kPlotCount; ++k) {
        const int32_t source = settings.plots.plot(k).source;
        if (source < 0 || source >= kChannelCount) std::abort();
    }
    for (int32_t stored : settings.scale) (void)StoredToScaleText(stored);

    // One window for the whole run, never shown: its chart is drawn all the same.
    static CLivePlaybackDataDlg* window = [] {
        auto* w = new CLivePlaybackDataDlg;
        w->PositionChart();
        return w;
    }();
    g_plotTable = settings.plots;
    for (int k = 1; k <= kPlotCount; ++k) g_plotTable.plot(k).colour = PlotColour(k);
    window->RebuildChartBands();
    window->UpdateScaleLabels();
    window->RepaintIndicators();
    std::array<float, kPlotCount> values;
    for (size_t at = kSettingsFileSize; at + sizeof values <= size; at += sizeof values) {
        std::memcpy(values.data(), bytes + at, sizeof values);
        window->PushChartSample(values);
    }
    return 0;
}
