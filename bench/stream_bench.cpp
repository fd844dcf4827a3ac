// Live streaming's costs.
// BM_StreamQt streams for three seconds in the real playback window (Qt widgets offscreen, real
// timers), six plots charted and the stream logged to a file, against the simulated Live Tuner
// with a USB round trip of Arg milliseconds: 2 is full-speed USB (the request out in one 1 ms
// frame, the one-packet reply back in the next), 5 what the demo mode uses. Beside it, in the
// same run, the floor the device sets: the same exchanges back to back with nothing in between.
// per_s against floor_per_s says what the window's own pacing costs; cpu_us_per_sample is the
// processor time of the whole process per sample (exchange, decode, fields, chart, log pages,
// Qt painting).
// BM_StreamTickCpu is one tick alone, headless, on a Live Tuner that answers at once: the
// exchange, the decode, the fields, six plots on the chart and the log page. It must stay far
// below the round trip, so that the display is never what limits the stream.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "QtBench.h"
#include "api/Operations.h"
#include "device/LiveTunerProtocol.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "playback/LivePlaybackDataDlg.h"
#include "playback/PlaybackSettings.h"
#include "resources/ControlIds.h"
#include "sim/LiveTunerSim.h"
#include "sim/SimulatorBus.h"

using namespace dornick;
namespace pb = ids::playback;

namespace {

using bench::QtBenchSession;
using bench::QtWindowsQuickAnswers;
using bench::Seconds;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Six plots, as a tuner charts them.
void WriteSixPlots(const std::string& dataHome) {
    PlaybackSettings s;
    s.scale = {0, 500, 0, 500};
    const int sources[6] = {kChannelRpm,           kChannelThrottlePosition,
                            kChannelCoolantTemp,   kChannelInjector1Pulsewidth,
                            kChannelTimingAdvance, kChannelManifoldPressure};
    const int32_t limits[6][2] = {{0, 9000}, {0, 100}, {-20, 120}, {0, 20}, {0, 50}, {0, 110}};
    for (int k = 1; k <= 6; ++k)
        s.plots.plot(k) = PlotSlot{0, sources[k - 1], limits[k - 1][0], limits[k - 1][1]};
    s.plots.scalePlot = 1;
    std::filesystem::create_directories(dataHome + "/Quorvane");
    const std::vector<unsigned char> bytes = EncodeSettings(s);
    std::ofstream(dataHome + "/Quorvane/settings.bak", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct World {
    sim::SimulatorBus bus;
    std::shared_ptr<sim::LiveTunerSim> tuner = std::make_shared<sim::LiveTunerSim>();
    explicit World(int roundTripMs) {
        tuner->setLatencyMs(roundTripMs);
        tuner->setPacketGapMs(roundTripMs > 0 ? 1 : 0);
        tuner->status().state |= state::kFullDiagnosticsBit;
        bus.attachSerial(tuner, sim::kLiveTunerHardwareId, "/dev/ttyACM0");
        setDeviceBus(&bus);
    }
    ~World() { setDeviceBus(nullptr); }
    size_t liveRequests() const {
        size_t n = 0;
        for (const sim::ReceivedFrame& f : tuner->frames()) n += f.command == cmd::kReadLiveRecord;
        return n;
    }
};

// The device's floor: live record exchanges back to back for `seconds`; exchanges per second.
double FloorPerSecond(double seconds) {
    LiveTunerLink link;
    if (OpenLiveTuner(link) != kOpened) return -1;
    ByteArray reply;
    uint16_t check = 0;
    int count = 0;
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    while ((elapsed = Seconds(std::chrono::steady_clock::now() - start)) < seconds) {
        if (ExchangeCommand(link, cmd::kReadLiveRecord, 0, 0, 55, reply, check) != kLinkOk)
            return -1;
        ++count;
    }
    return count / elapsed;
}

QWidget* PlaybackWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("4004") && w->isVisible()) return w;
    return nullptr;
}

void Click(int id) {
    if (QWidget* w = PlaybackWindow())
        if (auto* b = w->findChild<QAbstractButton*>(QString::number(id))) b->click();
}

void BM_StreamQt(benchmark::State& state) {
    constexpr int kSettleMs = 700, kMeasureMs = 3000;
    QtBenchSession session("stream_bench");
    WriteSixPlots(session.root() + "/data");
    QtWindowsQuickAnswers ui(session.root() + "/live.ltl");
    ui::setUiBackend(&ui);
    World world(int(state.range(0)));
    const double floor = FloorPerSecond(1.0);

    double perSecond = 0, cpuPerSample = 0;
    size_t logBytes = 0;
    for (auto _ : state) {
        world.tuner->clearFrames();
        size_t requestsAtStart = 0;
        double cpuAtStart = 0;
        auto start = std::chrono::steady_clock::now();
        QTimer::singleShot(100, [] { Click(pb::kStream); });
        QTimer::singleShot(kSettleMs, [&] {
            Click(pb::kStartLogToFile);
            requestsAtStart = world.liveRequests();
            cpuAtStart = CpuSeconds();
            start = std::chrono::steady_clock::now();
        });
        QTimer::singleShot(kSettleMs + kMeasureMs, [&] {
            const double seconds = Seconds(std::chrono::steady_clock::now() - start);
            const size_t samples = world.liveRequests() - requestsAtStart;
            perSecond = double(samples) / seconds;
            cpuPerSample = samples ? (CpuSeconds() - cpuAtStart) * 1e6 / double(samples) : 0;
            if (auto* d = qobject_cast<QDialog*>(PlaybackWindow())) d->reject();
        });
        api::LivePlaybackData();
        logBytes = std::filesystem::file_size(session.root() + "/live.ltl");
        if (!ui.lastBox.empty()) state.SkipWithError(ui.lastBox.c_str());
    }
    state.counters["round_trip_ms"] = double(state.range(0));
    state.counters["per_s"] = perSecond;
    state.counters["floor_per_s"] = floor;
    state.counters["of_floor"] = floor > 0 ? perSecond / floor : 0;
    state.counters["cpu_us_per_sample"] = cpuPerSample;
    state.counters["log_bytes"] = double(logBytes);
}
BENCHMARK(BM_StreamQt)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One tick's own processor time: a Live Tuner that answers at once, the headless window on
// virtual time (a tick costs what its work costs, nothing waits), six plots, logging on.
void BM_StreamTickCpu(benchmark::State& state) {
    char tmpl[] = "/tmp/dornick-streambench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    const std::string root = tmpl;
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    WriteSixPlots(root + "/data");
    World world(0);
    constexpr int64_t kVirtualMs = 2000;
    size_t samples = 0;
    for (auto _ : state) {
        VirtualClock clock;
        ui::HeadlessUi ui{clock};
        CLivePlaybackDataDlg dlg;
        world.tuner->clearFrames();
        ui.at(1, [&] { ui.click(ids::kTemplatePlayback, pb::kStream); });
        ui.at(10, [&] {
            ui.answerFile(root + "/live.ltl");
            ui.click(ids::kTemplatePlayback, pb::kStartLogToFile);
        });
        ui.at(kVirtualMs, [&] { ui.pressEscape(ids::kTemplatePlayback); });
        dlg.DoModal();
        samples += world.liveRequests();
    }
    state.SetItemsProcessed(int64_t(samples));
    state.counters["per_sample"] = benchmark::Counter(
        double(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_StreamTickCpu)->Unit(benchmark::kMillisecond);

}  // namespace
