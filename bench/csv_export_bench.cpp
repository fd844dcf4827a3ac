// Exporting a log file as CSV. BM_ExportCsv runs the whole export (headless, virtual time: its
// CPU only) on a 4 MiB log of about 90,000 records and, in the same run, writes the same CSV
// bytes with one write(): the floor any export has to pay. BM_ExportCsvQt runs it with real Qt
// timers on a 45 MB log: the wall time its 1000-record batches take, and the longest stretch
// the window went without handling its events (how responsive it stayed).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "QtBench.h"
#include "api/Operations.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"

using namespace dornick;
using bench::QtBenchSession;
using bench::QtWindowsQuickAnswers;
using bench::Seconds;

namespace {

// A log file of at least `bytes` bytes from the engine model, logs of 12,000 records of both
// kinds; the number of records.
size_t WriteLog(const std::string& path, size_t bytes) {
    sim::EngineModel engine(2024);
    sim::LogImageBuilder image(528);
    size_t records = 0;
    for (int log = 0; image.pages().size() < bytes; ++log) {
        const bool full = log % 2 == 1;
        image.beginLog(full ? 55 : 34);
        for (int i = 0; i < 12000 && image.pages().size() < bytes; ++i) {
            engine.step(100);
            image.addRecord(engine.record(full));
            ++records;
        }
        image.endLog();
    }
    image.writeFile(path);
    return records;
}

std::vector<char> ReadAllOf(const std::string& path) {
    std::vector<char> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[1 << 16];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_ExportCsv(benchmark::State& state) {
    char pattern[] = "/tmp/dornick-csvbench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    const std::string log = root + "/ride.ltl", csv = root + "/ride.csv";
    const size_t records = WriteLog(log, 4u << 20);
    double exportCpu = 0;
    for (auto _ : state) {
        VirtualClock clock;
        ui::HeadlessUi ui(clock);
        ui.answerFile(log);
        ui.answerFile(csv);
        const double start = CpuSeconds();
        api::ExportLiveTunerLog();
        exportCpu = CpuSeconds() - start;
        if (ui.prompts().back().text != "Log file successfully exported.")
            state.SkipWithError(ui.prompts().back().text.c_str());
    }
    // The floor: the same bytes in one write().
    const std::vector<char> text = ReadAllOf(csv);
    const std::string copy = root + "/copy.csv";
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const double start = CpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const double writeWall = Seconds(std::chrono::steady_clock::now() - wallStart);
    const double writeCpu = CpuSeconds() - start;
    ::close(fd);
    if (!whole) state.SkipWithError("the floor's write failed");
    const double floor = std::max(writeCpu, writeWall);
    state.counters["records"] = static_cast<double>(records);
    state.counters["csv_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["export_cpu_s"] = exportCpu;
    state.counters["ns_per_row"] = 1e9 * exportCpu / static_cast<double>(records);
    state.counters["one_write_s"] = floor;
    state.counters["over_one_write"] = floor > 0 ? exportCpu / floor : 0;
    std::system(("rm -rf '" + root + "'").c_str());
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportCsvQt(benchmark::State& state) {
    QtBenchSession session("csv_export_bench");
    const std::string log = session.root() + "/big.ltl", csv = session.root() + "/big.csv";
    const size_t records = WriteLog(log, 45u << 20);
    QtWindowsQuickAnswers ui({log, csv});
    ui::setUiBackend(&ui);
    // How long the event loop went without coming round: a timer due every 10 ms notes how
    // late it ran.
    int64_t worstGapMs = 0;
    auto last = std::chrono::steady_clock::now();
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        worstGapMs = std::max<int64_t>(
            worstGapMs, std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
        last = now;
    });
    double wall = 0;
    for (auto _ : state) {
        ui.rewind();
        worstGapMs = 0;
        last = std::chrono::steady_clock::now();
        watch.start(10);
        const auto start = std::chrono::steady_clock::now();
        api::ExportLiveTunerLog();
        wall = Seconds(std::chrono::steady_clock::now() - start);
        watch.stop();
        if (ui.lastBox != "Log file successfully exported.")
            state.SkipWithError(ui.lastBox.c_str());
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["wall_s"] = wall;
    state.counters["longest_unresponsive_ms"] = static_cast<double>(worstGapMs);
}
BENCHMARK(BM_ExportCsvQt)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
