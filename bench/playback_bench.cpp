// The playback window's costs.
// BM_AppendColumnRing is one chart column with six bands on a 650 x 250 chart, as the window
// draws it (a ring of columns); BM_AppendColumnScrollCopy is the same column done the plain
// way, copying the whole picture on every append: the ratio of the two is the gain.
// BM_ReplayChartWindow charts the 651 samples that end at the scroll position, decoding
// included, as releasing the position's thumb does. BM_LoadLargeLog chooses and reads a 45 MB
// log file and selects its largest log; its counters give the peak memory against the file.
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
#include "platform/ui/headless/HeadlessUi.h"
#include "playback/LivePlaybackDataDlg.h"
#include "resources/ControlIds.h"
#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"
#include "support/ScrollCopyChart.h"

namespace {

using namespace dornick;
namespace pb = ids::playback;

constexpr int kWidth = 650, kHeight = 250;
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
    ui::Dialog parent(ids::kTemplatePlayback);
    COscilloscopeCtrl chart;
    chart.Create(ui::Rect{0, 0, kWidth + 2, kHeight + 2}, parent);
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
BENCHMARK(BM_AppendColumnRing);

void BM_AppendColumnScrollCopy(benchmark::State& state) {
    test::ScrollCopyChart chart(kWidth, kHeight);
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
BENCHMARK(BM_AppendColumnScrollCopy);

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
    BenchFolder files;
    LoadedWindow w(WriteLogs(files.path + "/replay.ltl", {3000}));
    // A window whose chart shows 650 columns: 651 samples per replay.
    auto& model = static_cast<ui::ModelWindow&>(w.dlg.window());
    const ui::Rect place = model.controlRect(pb::kChartPlaceholder);
    model.resizeClient(place.left + COscilloscopeCtrl::kEdge + kWidth, 750);
    w.dlg.PositionChart();
    if (w.dlg.chart().clientRect().right != kWidth) {
        state.SkipWithError("the chart is not 650 columns wide");
        return;
    }
    int position = 1000;
    for (auto _ : state) {
        model.setPos(pb::kPosition, position);
        w.dlg.ReplayChartWindow();
        position = position == 2900 ? 1000 : position + 1;
    }
    state.counters["columns"] = kWidth + 1;
    state.SetItemsProcessed(int64_t(state.iterations()) * (kWidth + 1));
}
BENCHMARK(BM_ReplayChartWindow)->Unit(benchmark::kMillisecond);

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
