// Flashing a 64 KiB image into the simulated ECU through the pod, with 1 ms per report each
// way (a full-speed USB HID interrupt endpoint polled every millisecond). Runs on virtual time
// and reports the flash's duration against the floor the protocol itself sets (every report
// and reply at 1 ms, the reads that verify the pages among them, plus the prescribed waits
// and timer ticks), and the CPU time the library spends per flash.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "PodFlashFloor.h"
#include "api/Operations.h"
#include "device/PodProtocol.h"
#include "firmware/FirmwareWriter.h"
#include "platform/devices/DeviceBus.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "sim/PodSim.h"

using namespace dornick;

namespace {

constexpr int kLatencyMs = 1;

FlashCounts Count(const sim::PodSim& pod, const ui::HeadlessUi& ui) {
    FlashCounts c = CountReports(pod);
    for (const ui::TimerStart& t : ui.timerStarts()) c.ticks += t.periodMs;
    return c;
}

void BM_FlashEcu64KiB(benchmark::State& state) {
    char pattern[] = "/tmp/dornick-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    const std::string path = root + "/ecu.dud";
    const ByteArray image = BelievableFirmwareImage(64 * 1024, 42);
    std::ofstream(path, std::ios::binary) << WriteFirmwareText(image, {16, true});

    int64_t virtualMs = 0, floorMs = 0;
    FlashCounts counts;
    for (auto _ : state) {
        state.PauseTiming();
        VirtualClock clock;
        ui::HeadlessUi ui(clock);
        auto ecu = std::make_shared<sim::EcuSim>();
        auto podSim = std::make_shared<sim::PodSim>(ecu);
        podSim->setLatencyMs(kLatencyMs, kLatencyMs);
        sim::SimulatorBus bus;
        bus.attachHid(podSim, "/dev/hidraw0");
        setDeviceBus(&bus);
        ui.answerFile(path);
        state.ResumeTiming();

        api::WriteFlash();

        state.PauseTiming();
        if (!std::equal(image.begin(), image.end(), ecu->flash().begin()))
            state.SkipWithError("the ECU does not hold the image");
        const FlashCounts c = Count(*podSim, ui);
        virtualMs = clock.nowMs();
        floorMs = FloorMs(c, kLatencyMs);
        counts = c;
        setDeviceBus(nullptr);
        state.ResumeTiming();
    }
    state.counters["virtual_s"] = static_cast<double>(virtualMs) / 1000.0;
    state.counters["floor_s"] = static_cast<double>(floorMs) / 1000.0;
    state.counters["over_floor"] = static_cast<double>(virtualMs) / static_cast<double>(floorMs);
    state.counters["reports"] = static_cast<double>(counts.reports);
    state.counters["page_writes"] = static_cast<double>(counts.pageWrites);
    state.counters["page_polls"] = static_cast<double>(counts.pagePolls);
    state.counters["verify_reads"] = static_cast<double>(counts.verifyReads);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_FlashEcu64KiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// One page through the protocol alone: 256 loads, the page write and its read-back.
void BM_WritePage(benchmark::State& state) {
    VirtualClock clock;
    setClock(&clock);
    auto podSim = std::make_shared<sim::PodSim>();
    podSim->setLatencyMs(kLatencyMs, kLatencyMs);
    sim::SimulatorBus bus;
    bus.attachHid(podSim, "/dev/hidraw0");
    setDeviceBus(&bus);
    PodLink links;
    if (OpenPod(links) != kOpened || EnterProgrammingMode(links) != kPodDone)
        state.SkipWithError("no programming mode");
    const ByteArray page = BelievableFirmwareImage(256, 1);
    int p = 0;
    for (auto _ : state) {
        if (p % 256 == 0 && ChipErase(links) != kPodDone) state.SkipWithError("no erase");
        benchmark::DoNotOptimize(WritePage(links, p % 256, page));
        ++p;
        podSim->clearReports();
    }
    setDeviceBus(nullptr);
    setClock(nullptr);
}
BENCHMARK(BM_WritePage)->Unit(benchmark::kMicrosecond);

}  // namespace
