// The Live Tuner firmware update in real time: the dialog with real Qt widgets and timers
// (offscreen, its file dialog and boxes answered at once) against the simulated Live Tuner and
// bootloader with their default timings, compared with what the protocol itself asks for: the
// same update on virtual time, where every step fires exactly when due, so that its length is
// the dialog's own waits (timer periods) plus the simulated device's (restarts, erase, pages).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "QtBench.h"
#include "api/Operations.h"
#include "device/BootloaderLink.h"
#include "firmware/FirmwareWriter.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "sim/LiveTunerFirmware.h"
#include "sim/LiveTunerUsb.h"

using namespace dornick;

namespace {

using bench::QtBenchSession;
using bench::QtWindowsQuickAnswers;
using bench::Seconds;

constexpr const char* kSuccess = "Live Tuner firmware successfully upgraded.";

struct World {
    sim::SimulatorBus bus;
    std::shared_ptr<sim::LiveTunerUsb> usb = std::make_shared<sim::LiveTunerUsb>();
    World() {
        usb->attachTo(bus);
        setDeviceBus(&bus);
    }
    ~World() {
        ProcessBootloaderLink().close();
        setDeviceBus(nullptr);
    }
};

void BM_LiveUpdateFirmwareQt(benchmark::State& state) {
    QtBenchSession session("update_bench");
    const std::string file = session.root() + "/lt.dud";
    {
        const std::string text = WriteFirmwareText(sim::MakeLiveTunerFirmware(24000, 0x0101, 1));
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    // The protocol's length: virtual time, headless.
    double virtualSeconds = 0, waitSeconds = 0;
    {
        VirtualClock clock;
        ui::HeadlessUi headless(clock);
        headless.answerFile(file);
        World world;
        api::LiveUpdateFirmware();
        virtualSeconds = clock.nowMs() / 1000.0;
        for (const ui::TimerStart& t : headless.timerStarts()) waitSeconds += t.periodMs / 1000.0;
        if (headless.prompts().back().text != kSuccess)
            state.SkipWithError(headless.prompts().back().text.c_str());
    }

    QtWindowsQuickAnswers ui(file);
    ui::setUiBackend(&ui);
    double qt = 0;
    for (auto _ : state) {
        World world;
        const auto start = std::chrono::steady_clock::now();
        api::LiveUpdateFirmware();
        qt = Seconds(std::chrono::steady_clock::now() - start);
        if (ui.lastBox != kSuccess) state.SkipWithError(ui.lastBox.c_str());
    }
    state.counters["qt_s"] = qt;
    state.counters["protocol_s"] = virtualSeconds;
    state.counters["timer_waits_s"] = waitSeconds;
    state.counters["device_s"] = virtualSeconds - waitSeconds;
    state.counters["over_protocol"] = virtualSeconds > 0 ? qt / virtualSeconds : 0;
}
BENCHMARK(BM_LiveUpdateFirmwareQt)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
