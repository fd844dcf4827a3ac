// A settings file can hold any numbers, and a record any values: the plot table read from the
// first 92 bytes drives the chart's bands, the scale labels and the squares; the next six
// single-precision values go to the window's chart as one column, and the rest of the input,
// six 32-bit samples at a time, to a small chart of the same bands.
#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "chart/OscilloscopeCtrl.h"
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

    // One window for the whole run, never shown. It takes the plot table (its bands, labels
    // and squares) and one column of values, held to the bands' ranges as it holds them; its
    // chart is not placed, so that the column costs no drawing of the window's height in rows.
    static CLivePlaybackDataDlg* window = new CLivePlaybackDataDlg;
    // The further columns go to a small chart of the same bands as raw samples (any 32-bit
    // value, the no-data one included): the drawing's arithmetic meets every value, and a
    // column costs a few hundred pixels rather than the window chart's height in rows.
    static COscilloscopeCtrl* chart = [] {
        auto* c = new COscilloscopeCtrl;
        if (!c->Create(ui::Rect{0, 0, 48, 24}, *window)) std::abort();
        return c;
    }();
    g_plotTable = settings.plots;
    for (int k = 1; k <= kPlotCount; ++k) g_plotTable.plot(k).colour = PlotColour(k);
    window->RebuildChartBands();  // and the squares
    window->UpdateScaleLabels();
    std::array<float, kPlotCount> values;
    size_t at = kSettingsFileSize;
    if (at + sizeof values <= size) {
        std::memcpy(values.data(), bytes + at, sizeof values);
        window->PushChartSample(values);
        // Each value is held to its band's range as a 32-bit sample holds it, the maximum
        // winning in a band whose minimum lies above it; or it is no data.
        for (size_t b = 0; b < kPlotCount; ++b) {
            const COscilloscopeBand& band = window->chart().Band(b);
            auto held = [](int64_t v) { return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); };
            const int64_t lowest = held(int64_t{band.minimum} * 100);
            const int64_t highest = held(int64_t{band.maximum} * 100);
            const int64_t sample = band.sample;
            if (sample != kNoDataSample &&
                (lowest <= highest ? sample < lowest || sample > highest : sample != highest))
                std::abort();
        }
        at += sizeof values;
    }
    chart->RemoveAllBands();
    for (int k = 1; k <= kPlotCount; ++k) {
        auto band = std::make_unique<COscilloscopeBand>();
        band->minimum = g_plotTable.plot(k).minimum;
        band->maximum = g_plotTable.plot(k).maximum;
        band->pen.colour = g_plotTable.plot(k).colour;
        chart->AddBand(std::move(band));
    }
    // Eight columns at most: enough to scroll the picture and join segments at every height.
    std::array<int32_t, kPlotCount> samples;
    for (int columns = 0; columns < 8 && at + sizeof samples <= size;
         ++columns, at += sizeof samples) {
        std::memcpy(samples.data(), bytes + at, sizeof samples);
        for (size_t b = 0; b < samples.size(); ++b) chart->Band(b).sample = samples[b];
        chart->AppendColumn();
    }
    return 0;
}
