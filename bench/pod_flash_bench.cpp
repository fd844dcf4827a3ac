// Flashing a 64 KiB image into the simulated ECU through the pod, and writing a 2048-byte map
// into the pod, with 1 ms per report each way (a full-speed USB HID interrupt endpoint polled
// every millisecond). Each runs on virtual time through its export, with requests in a window
// and one at a time in the same run, and is set against the floor the image (or the map) and
// the protocol set (PodFlashFloor.h). The benchmark's own time is the CPU time the library and
// the simulators spend per pair of runs (windowed and one at a time), setup included.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "PodFlashFloor.h"
#include "api/Operations.h"
#include "device/PodLimits.h"
#include "device/PodProtocol.h"
#include "device/PodWindow.h"
#include "firmware/FirmwareWriter.h"
#include "platform/devices/DeviceBus.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "sim/PodSim.h"

using namespace dornick;

namespace {

constexpr int kPaceMs = 1;

// The simulated pod with its ECU on a bus of its own, the window the links get, and a
// headless user interface on virtual time, for one operation.
struct Bench {
    explicit Bench(int window) {
        pod::SetWindowSize(window);
        pod->setLatencyMs(kPaceMs, kPaceMs);
        bus.attachHid(pod, "/dev/hidraw0");
        previous = setDeviceBus(&bus);
    }
    ~Bench() {
        setDeviceBus(previous);
        pod::SetWindowSize(0);
    }
    VirtualClock clock;
    ui::HeadlessUi ui{clock};
    std::shared_ptr<sim::EcuSim> ecu = std::make_shared<sim::EcuSim>();
    std::shared_ptr<sim::PodSim> pod = std::make_shared<sim::PodSim>(ecu);
    sim::SimulatorBus bus;
    DeviceBus* previous = nullptr;
};

// Virtual milliseconds of one flash of the firmware file at `path`; -1 when the ECU does not
// hold `image` afterwards.
int64_t FlashMs(const std::string& path, const ByteArray& image, int window) {
    Bench b(window);
    b.ui.answerFile(path);
    api::WriteFlash();
    if (!std::equal(image.begin(), image.end(), b.ecu->flash().begin())) return -1;
    return b.clock.nowMs();
}

int64_t MapWriteMs(const ByteArray& map, int window) {
    Bench b(window);
    CByteArray copy(map.begin(), map.end());
    api::WriteMapToPod(copy, "bench.map");
    if (!std::equal(map.begin(), map.end(), b.pod->memory().begin())) return -1;
    return b.clock.nowMs();
}

void Report(benchmark::State& state, int64_t windowedMs, int64_t singleMs, const PodFloor& f) {
    if (windowedMs < 0 || singleMs < 0) {
        state.SkipWithError("the device does not hold what was written");
        return;
    }
    const double floorMs = static_cast<double>(f.windowedMs(kPaceMs));
    state.counters["windowed_s"] = static_cast<double>(windowedMs) / 1000.0;
    state.counters["one_at_a_time_s"] = static_cast<double>(singleMs) / 1000.0;
    state.counters["windowed_floor_s"] = floorMs / 1000.0;
    state.counters["one_at_a_time_floor_s"] = static_cast<double>(f.oneAtATimeMs(kPaceMs)) / 1000.0;
    state.counters["windowed_vs_one"] =
        static_cast<double>(windowedMs) / static_cast<double>(singleMs);
    state.counters["windowed_over_floor"] = static_cast<double>(windowedMs) / floorMs;
}

void BM_FlashEcu64KiB(benchmark::State& state) {
    char pattern[] = "/tmp/dornick-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    const std::string path = root + "/ecu.dud";
    const ByteArray image = BelievableFirmwareImage(64 * 1024, 42);
    std::ofstream(path, std::ios::binary) << WriteFirmwareText(image, {16, true});

    int64_t windowed = 0, single = 0;
    for (auto _ : state) {
        windowed = FlashMs(path, image, pod::kDefaultWindow);
        single = FlashMs(path, image, 1);
    }
    Report(state, windowed, single, FlashFloor(image));
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_FlashEcu64KiB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MapWrite2048(benchmark::State& state) {
    ByteArray map(2048);
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<unsigned char>(i * 13 + 1);
    int64_t windowed = 0, single = 0;
    for (auto _ : state) {
        windowed = MapWriteMs(map, pod::kDefaultWindow);
        single = MapWriteMs(map, 1);
    }
    Report(state, windowed, single, MapFloor(map.size()));
}
BENCHMARK(BM_MapWrite2048)->Unit(benchmark::kMillisecond);

// One page through the protocol alone: 256 loads, the page write, its polls and the read of
// every byte; in a window of `range(0)`.
void BM_WritePage(benchmark::State& state) {
    VirtualClock clock;
    Clock* previousClock = setClock(&clock);
    pod::SetWindowSize(static_cast<int>(state.range(0)));
    auto podSim = std::make_shared<sim::PodSim>();
    podSim->setLatencyMs(kPaceMs, kPaceMs);
    sim::SimulatorBus bus;
    bus.attachHid(podSim, "/dev/hidraw0");
    DeviceBus* previousBus = setDeviceBus(&bus);
    PodLink links;
    if (OpenPod(links) != kOpened || EnterProgrammingMode(links) != kPodDone)
        state.SkipWithError("no programming mode");
    const ByteArray page = BelievableFirmwareImage(256, 1);
    int p = 0;
    int64_t virtualMs = 0;
    for (auto _ : state) {
        if (p % 256 == 0 && ChipErase(links) != kPodDone) state.SkipWithError("no erase");
        const int64_t start = clock.nowMs();
        if (WritePage(links, p % 256, page) != kPodDone) state.SkipWithError("page not written");
        virtualMs += clock.nowMs() - start;
        ++p;
        podSim->clearReports();
    }
    state.counters["page_ms"] = static_cast<double>(virtualMs) / std::max(p, 1);
    setDeviceBus(previousBus);
    setClock(previousClock);
    pod::SetWindowSize(0);
}
BENCHMARK(BM_WritePage)->Arg(1)->Arg(pod::kDefaultWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
