// The log download in real time: the dialog with real Qt widgets and timers (offscreen, its
// file dialog and boxes answered at once) against the simulated Live Tuner with a USB-like round
// trip, compared in the same run with the floor the device sets: the same block reads back to
// back with nothing in between. The ratio says what the dialog's own pacing costs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "QtBench.h"
#include "api/Operations.h"
#include "device/LiveTunerBlocks.h"
#include "sim/DemoLogs.h"
#include "sim/LiveTunerSim.h"

using namespace dornick;

namespace {

// A full-speed USB link: the request goes out in one 1 ms frame, the 536-byte reply comes back
// as nine 64-byte packets, one per 1 ms frame (about 10 ms a block in all).
constexpr int kRequestMs = 1;
constexpr int kPacketGapMs = 1;

using bench::QtBenchSession;
using bench::QtWindowsQuickAnswers;
using bench::Seconds;

struct World {
    sim::SimulatorBus bus;
    std::shared_ptr<sim::LiveTunerSim> tuner = std::make_shared<sim::LiveTunerSim>();
    int blocks = 0;
    World() {
        tuner->setLatencyMs(kRequestMs);
        tuner->setPacketGapMs(kPacketGapMs);
        tuner->loadLogPages(sim::RecordedRidePages(tuner->geometry().blockSize, 7));
        blocks = tuner->status().logWriteBlock - tuner->status().logFirstBlock;
        bus.attachSerial(tuner, sim::kLiveTunerHardwareId, "/dev/ttyACM0");
        setDeviceBus(&bus);
    }
    ~World() { setDeviceBus(nullptr); }
};

// The device's floor: the status, then every block read back to back.
double FloorSeconds(World& world) {
    const auto start = std::chrono::steady_clock::now();
    LiveTunerLink links;
    LiveTunerStatus status;
    if (OpenLiveTuner(links) != kOpened || GetStatus(links, status) != kLinkOk) return -1;
    BlockCursor cursor{area::kLogs, status.logFirstBlock, status.blockSize, 0, 0xFFFF};
    for (int b = 0; b < world.blocks; ++b) {
        ByteArray block;
        cursor.check = 0xFFFF;
        if (ReadBlocks(links, block, {}, cursor) != kLinkOk) return -1;
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

void BM_DownloadLogsQt(benchmark::State& state) {
    QtBenchSession session("download_bench");
    QtWindowsQuickAnswers ui(session.root() + "/logs.ltl");
    ui::setUiBackend(&ui);

    World world;
    const double floor = FloorSeconds(world);
    double dialog = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        api::LiveDownloadLogs();
        dialog = Seconds(std::chrono::steady_clock::now() - start);
        if (ui.lastBox != "Live Tuner log files successfully read.")
            state.SkipWithError(ui.lastBox.c_str());
    }
    state.counters["blocks"] = world.blocks;
    state.counters["dialog_s"] = dialog;
    state.counters["floor_s"] = floor;
    state.counters["ms_per_block"] = 1000.0 * dialog / world.blocks;
    state.counters["over_floor"] = floor > 0 ? dialog / floor : 0;
}
BENCHMARK(BM_DownloadLogsQt)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
