// The playback window's costs, each on a chart of the template's 650 x 250 pixels and on the
// 974 x 948 one that the window gives its chart on a 1920 x 1080 screen.
// BM_AppendColumnRing is one chart column with six bands, as the window draws it (a ring of
// columns); BM_AppendColumnScrollCopy is the same column done the plain way, copying the whole
// picture on every append: the ratio of the two is the gain.
// BM_ReplayChartWindow charts the samples that end at the scroll position (one more than the
// chart is wide), decoding included, as releasing the position's thumb does;
// BM_ReplayChartWindowScrollCopy decodes the same records and charts them the plain way, without
// the window's other work on each record (its status boxes), so that its ratio to the first
// understates the gain. BM_LoadLargeLog chooses and reads a 45 MB log file and selects its
// largest log; its counters give the peak memory against the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chart/OscilloscopeCtrl.h"
#include "logdata/DecodedSample.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "playback/LivePlaybackDataDlg.h"
#include "resources/ControlIds.h"
#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"
#include "support/ScrollCopyChart.h"

namespace {

using namespace dornick;
namespace pb = ids::playback;

// The chart sizes measured, width and height of the drawing area.
void ChartSizes(benchmark::internal::Benchmark* b) {
    b->Args({650, 250})->Args({974, 948});
}
constexpr int32_t kLimits[6][2] = {{0, 12000}, {0, 100}, {-50, 130}, {7, 17}, {0, 50}, {0, 100}};
constexpr uint32_t kColours[6] = {0xFFFFFF, 0xFF6400, 0xFF00FF, 0xFFFF00, 0x0000FF, 0x00FF00};

// Samples that wander like engine data: a random walk within each band's range.
std::vector<std::array<int32_t, 6>> Samples(size_t count) {
    std::mt19937 random(7);
    std::vector<std::array<int32_t, 6>> out(count);
    std::array<int32_t, 6> now{};
    for (size_t k = 0; k < 6; ++k) now[k] = (kLimits[k][0] + kLimits[k][1]) * 50;
    for (auto& s : out) {
        for (size_t k = 0; k < 6; ++k) {
            const int32_t lo = kLimits[k][0] * 100, hi = kLimits[k][1] * 100;
            const int32_t step = (hi - lo) / 20;
            now[k] = std::clamp(
                now[k] + std::uniform_int_distribution<int32_t>(-step, step)(random), lo, hi);
        }
        s = now;
    }
    return out;
}

void BM_AppendColumnRing(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    ui::Dialog parent(ids::kTemplatePlayback);
    COscilloscopeCtrl chart;
    chart.Create(ui::Rect{0, 0, width + 2, height + 2}, parent);
    for (size_t k = 0; k < 6; ++k) {
        auto band = std::make_unique<COscilloscopeBand>();
        band->minimum = kLimits[k][0];
        band->maximum = kLimits[k][1];
        band->pen.colour = kColours[k];
        chart.AddBand(std::move(band));
    }
    const auto samples = Samples(4096);
    size_t i = 0;
    for (auto _ : state) {
        const auto& s = samples[i++ & 4095];
        for (size_t k = 0; k < 6; ++k) chart.Band(k).sample = s[k];
        chart.AppendColumn();
    }
    benchmark::DoNotOptimize(chart.Picture().pixels);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_AppendColumnRing)->Apply(ChartSizes);

void BM_AppendColumnScrollCopy(benchmark::State& state) {
    test::ScrollCopyChart chart(int(state.range(0)), int(state.range(1)));
    for (size_t k = 0; k < 6; ++k) chart.addBand(kLimits[k][0], kLimits[k][1], kColours[k]);
    const auto samples = Samples(4096);
    size_t i = 0;
    for (auto _ : state) {
        const auto& s = samples[i++ & 4095];
        for (size_t k = 0; k < 6; ++k) chart.band(k).sample = s[k];
        chart.append();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_AppendColumnScrollCopy)->Apply(ChartSizes);

// A temporary folder for the log files and the window's settings.
struct BenchFolder {
    std::string path;
    BenchFolder() {
        char tmpl[] = "/tmp/dornick-playbench-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        path = tmpl;
        setenv("XDG_DATA_HOME", (path + "/data").c_str(), 1);
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Logs of the engine model, alternating short and full records.
std::string WriteLogs(const std::string& path, const std::vector<int>& records) {
    sim::EngineModel engine(2024);
    sim::LogImageBuilder image(528);
    for (size_t log = 0; log < records.size(); ++log) {
        const bool full = log % 2 == 1;
        image.beginLog(full ? 55 : 34);
        for (int i = 0; i < records[log]; ++i) {
            engine.step(100);
            image.addRecord(engine.record(full));
        }
        image.endLog();
    }
    if (!image.writeFile(path)) std::abort();
    return path;
}

// The playback window, never shown, with a log loaded and six plots.
struct LoadedWindow {
    BenchFolder folder;
    VirtualClock clock;
    ui::HeadlessUi ui{clock};
    CLivePlaybackDataDlg dlg;

    explicit LoadedWindow(const std::string& log) {
        ui.answerFile(log);
        dlg.StartPlayback();
        const int sources[6] = {kChannelRpm,           kChannelThrottlePosition,
                                kChannelCoolantTemp,   kChannelBatteryVoltage,
                                kChannelTimingAdvance, kChannelManifoldPressure};
        for (int k = 1; k <= 6; ++k) {
            g_plotTable.plot(k) =
                PlotSlot{PlotColour(k), sources[k - 1], kLimits[k - 1][0], kLimits[k - 1][1]};
        }
        dlg.RebuildChartBands();
    }
};

void BM_ReplayChartWindow(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    BenchFolder files;
    LoadedWindow w(WriteLogs(files.path + "/replay.ltl", {3000}));
    // The chart made at a placeholder of the size measured, in a window wide enough to show it.
    auto& model = static_cast<ui::ModelWindow&>(w.dlg.window());
    ui::Rect place = model.controlRect(pb::kChartPlaceholder);
    place.right = place.left + width + 2 * COscilloscopeCtrl::kEdge;
    place.bottom = place.top + height + 2 * COscilloscopeCtrl::kEdge;
    model.moveControl(pb::kChartPlaceholder, place);
    model.resizeClient(1920, 1080);
    w.dlg.PositionChart();
    if (w.dlg.chart().clientRect().right != width || w.dlg.chart().clientRect().bottom != height) {
        state.SkipWithError("the chart is not of the size measured");
        return;
    }
    int position = 1000;
    for (auto _ : state) {
        model.setPos(pb::kPosition, position);
        w.dlg.ReplayChartWindow();
        position = position == 2900 ? 1000 : position + 1;
    }
    state.counters["columns"] = width + 1;
    state.SetItemsProcessed(int64_t(state.iterations()) * (width + 1));
}
BENCHMARK(BM_ReplayChartWindow)->Apply(ChartSizes)->Unit(benchmark::kMillisecond);

// The same replay the plain way: each record decoded as the window decodes it, its six plot
// values held to their bands' ranges, and one scroll-copy append per record.
void BM_ReplayChartWindowScrollCopy(benchmark::State& state) {
    const int width = int(state.range(0)), height = int(state.range(1));
    BenchFolder files;
    LoadedWindow w(WriteLogs(files.path + "/replay.ltl", {3000}));
    test::ScrollCopyChart chart(width, height);
    for (int k = 1; k <= 6; ++k)
        chart.addBand(g_plotTable.plot(k).minimum, g_plotTable.plot(k).maximum,
                      g_plotTable.plot(k).colour);
    const std::vector<unsigned char>& data = w.dlg.logData();
    const AnalogCalibration calibration{7.35f, 22.39f, 0.0f, 5.0f};
    DecodedSample sample;
    int position = 1000;
    for (auto _ : state) {
        for (int i = 0; i <= width; ++i) {
            uint8_t type = 0;
            const int32_t offset = w.dlg.SampleOffset(position - width + i);
            if (offset < 0 || !DecodeLogRecord(data, offset, calibration, sample, type)) continue;
            for (int k = 1; k <= 6; ++k) {
                const float v = sample.channelValue[size_t(g_plotTable.channel(k))];
                const int32_t lo = chart.band(size_t(k - 1)).minimum * 100;
                const int32_t hi = chart.band(size_t(k - 1)).maximum * 100;
                chart.band(size_t(k - 1)).sample =
                    std::clamp(static_cast<int32_t>(v * 100.0f), lo, hi);
            }
            chart.append();
        }
        benchmark::ClobberMemory();
        position = position == 2900 ? 1000 : position + 1;
    }
    state.counters["columns"] = width + 1;
    state.SetItemsProcessed(int64_t(state.iterations()) * (width + 1));
}
BENCHMARK(BM_ReplayChartWindowScrollCopy)->Apply(ChartSizes)->Unit(benchmark::kMillisecond);

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

void BM_LoadLargeLog(benchmark::State& state) {
    BenchFolder files;
    // 45 MB: 15 logs of 60000 records (a log's count is kept in 16 bits), short and full in
    // turn, then the largest, 65000 full records.
    std::vector<int> logs(15, 60000);
    logs.push_back(65000);
    const std::string path = WriteLogs(files.path + "/large.ltl", logs);
    const double fileMb = double(std::filesystem::file_size(path)) / 1e6;
    double peakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
        }
        const long before = StatusKb("VmRSS:");
        {
            BenchFolder settings;
            VirtualClock clock;
            ui::HeadlessUi ui{clock};
            CLivePlaybackDataDlg dlg;
            ui.answerFile(path);
            state.ResumeTiming();
            dlg.StartPlayback();
            dlg.window().setCurSel(pb::kSelectLog, 15);
            dlg.SelectLog();
            state.PauseTiming();
            peakMb = std::max(peakMb, double(StatusKb("VmHWM:") - before) * 1024 / 1e6);
        }
        state.ResumeTiming();
    }
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = peakMb;
    state.counters["peak_per_file"] = peakMb / fileMb;
}
BENCHMARK(BM_LoadLargeLog)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
