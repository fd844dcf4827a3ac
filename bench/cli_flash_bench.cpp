// A flash through the command line (its terminal user interface, real timers, real time) into
// the simulated ECU behind a pod with 1 ms per report each way, against the floor the image
// and the protocol set for a flash with instructions in a window; and the CPU time the program
// spends meanwhile.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "PodFlashFloor.h"
#include "cli/Cli.h"
#include "firmware/FirmwareWriter.h"
#include "platform/devices/DeviceBus.h"
#include "sim/PodSim.h"

using namespace dornick;

namespace {

constexpr int kLatencyMs = 1;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_FlashFromTheCommandLine(benchmark::State& state) {
    char pattern[] = "/tmp/dornick-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    const std::string path = root + "/ecu.dud";
    const ByteArray image = BelievableFirmwareImage(static_cast<size_t>(state.range(0)), 42);
    std::ofstream(path, std::ios::binary) << WriteFirmwareText(image, {16, true});
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    double wall = 0, floor = 0, cpu = 0;
    for (auto _ : state) {
        auto ecu = std::make_shared<sim::EcuSim>();
        auto pod = std::make_shared<sim::PodSim>(ecu);
        pod->setLatencyMs(kLatencyMs, kLatencyMs);
        sim::SimulatorBus bus;
        bus.attachHid(pod, "/dev/hidraw0");
        setDeviceBus(&bus);
        const double cpuBefore = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const int code = cli::Run({"flash", path}, cli::Streams{-1, devNull, devNull});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        cpu = CpuSeconds() - cpuBefore;
        state.SetIterationTime(took.count());
        setDeviceBus(nullptr);
        if (code != 0 || !std::equal(image.begin(), image.end(), ecu->flash().begin()))
            state.SkipWithError("the ECU does not hold the image");
        wall = took.count();
        floor = static_cast<double>(FlashFloor(image).windowedMs(kLatencyMs)) / 1000.0;
    }
    state.counters["wall_s"] = wall;
    state.counters["floor_s"] = floor;
    state.counters["over_floor"] = wall / floor;
    state.counters["cpu_s"] = cpu;
    ::close(devNull);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_FlashFromTheCommandLine)
    ->Arg(4 * 1024)
    ->Arg(16 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
