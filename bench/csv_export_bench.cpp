// Exporting a log file as CSV. BM_ExportCsv runs the whole export (headless, virtual time) on a
// 4 MiB log of about 90,000 records and, in the same iterations, writes the same CSV bytes as
// durably to the same folder with one write(): the floor any export has to pay (see there for
// how they are timed and what the counters split). BM_ExportCsvQt runs it with real Qt
// timers on a 45 MB log: the wall time its 1000-record batches take, and the longest stretch
// the window went without handling its events (how responsive it stayed).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "QtBench.h"
#include "api/Operations.h"
#include "logdata/CsvText.h"
#include "logdata/DecodedSample.h"
#include "logdata/LogFile.h"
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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The fastest honest way to put the same bytes at the same place as durably: a new file in the
// same folder, one write(), flushed to the disk and renamed over the old one. Wall seconds.
double WriteFloor(const std::string& folder, const std::vector<char>& text) {
    const std::string temp = folder + "/.floor.tmp", copy = folder + "/floor.csv";
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = fd >= 0 && ::fsync(fd) == 0 && ok;
    ok = fd >= 0 && ::close(fd) == 0 && ok;
    ok = ::rename(temp.c_str(), copy.c_str()) == 0 && ok;
    const double wall = Seconds(std::chrono::steady_clock::now() - start);
    return ok ? wall : -1;
}

// The export's own work without its files and its window: every record decoded and its row
// written into memory. Wall seconds.
double ConvertOnly(const std::vector<unsigned char>& data, const LogDirectory& dir) {
    const auto start = std::chrono::steady_clock::now();
    DecodedSample sample;
    std::string text;
    size_t bytes = 0, rows = 0;
    for (uint32_t log = 0; log < dir.logCount; ++log) {
        for (int32_t r = 0; r < dir.entries[log].recordCount; ++r) {
            uint8_t type = 0;
            if (!DecodeLogRecord(data, RecordOffset(dir, static_cast<int>(log), r), kCsvCalibration,
                                 sample, type))
                continue;
            if (r == 0) AppendCsvLogHeading(text, sample);
            AppendCsvRow(text, static_cast<int>(log), sample);
            if (++rows % 1000 == 0) {  // the export's batches are as large
                bytes += text.size();
                text.clear();
            }
        }
    }
    benchmark::DoNotOptimize(bytes += text.size());
    return Seconds(std::chrono::steady_clock::now() - start);
}

// Each iteration runs, in turn and timed alike (wall clock, and CPU time): the whole export
// (headless, virtual time, so no timer waits), the floor (the same CSV bytes written as durably to
// the same folder in one write()), and the export's parts on their own: reading and parsing the
// log, and decoding and writing the rows into memory. The counters are medians over the iterations;
// "rest" is what the export spends beyond its parts and the floor (its batches, progress texts,
// dialog and the writes in pieces).
void BM_ExportCsv(benchmark::State& state) {
    char pattern[] = "/tmp/dornick-csvbench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    const std::string log = root + "/ride.ltl", csv = root + "/ride.csv";
    const size_t records = WriteLog(log, 4u << 20);
    std::vector<double> exportWall, floorWall, parseWall, convertWall;
    std::vector<double> exportCpu, floorCpu, parseCpu, convertCpu;
    std::vector<char> text;
    for (auto _ : state) {
        VirtualClock clock;
        ui::HeadlessUi ui(clock);
        ui.answerFile(log);
        ui.answerFile(csv);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        api::ExportLiveTunerLog();
        exportCpu.push_back(CpuSeconds() - cpuStart);
        exportWall.push_back(Seconds(std::chrono::steady_clock::now() - start));
        if (ui.prompts().back().text != "Log file successfully exported.") {
            state.SkipWithError(ui.prompts().back().text.c_str());
            break;
        }
        if (text.empty()) text = ReadAllOf(csv);
        const double floorCpuStart = CpuSeconds();
        floorWall.push_back(WriteFloor(root, text));
        floorCpu.push_back(CpuSeconds() - floorCpuStart);

        std::vector<unsigned char> data;
        LogDirectory dir;
        const auto parseStart = std::chrono::steady_clock::now();
        double cpu = CpuSeconds();
        if (ParseLogFile(log, data, dir) != 1) state.SkipWithError("the log was rejected");
        parseCpu.push_back(CpuSeconds() - cpu);
        parseWall.push_back(Seconds(std::chrono::steady_clock::now() - parseStart));
        cpu = CpuSeconds();
        convertWall.push_back(ConvertOnly(data, dir));
        convertCpu.push_back(CpuSeconds() - cpu);
    }
    const double exportS = Median(exportWall), floorS = Median(floorWall);
    const double parseS = Median(parseWall), convertS = Median(convertWall);
    if (floorS <= 0) state.SkipWithError("the floor's write failed");
    state.counters["records"] = static_cast<double>(records);
    state.counters["csv_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["export_ms"] = 1e3 * exportS;
    state.counters["ns_per_row"] = 1e9 * exportS / static_cast<double>(records);
    state.counters["floor_ms"] = 1e3 * floorS;
    state.counters["over_floor"] = floorS > 0 ? exportS / floorS : 0;
    // The same in CPU time: on a loaded machine the wall clock also counts the waits for a core.
    const double exportCpuS = Median(exportCpu), floorCpuS = Median(floorCpu);
    state.counters["export_cpu_ms"] = 1e3 * exportCpuS;
    state.counters["floor_cpu_ms"] = 1e3 * floorCpuS;
    state.counters["over_floor_cpu"] = floorCpuS > 0 ? exportCpuS / floorCpuS : 0;
    const double parseCpuS = Median(parseCpu), convertCpuS = Median(convertCpu);
    state.counters["parse_cpu_ms"] = 1e3 * parseCpuS;
    state.counters["convert_cpu_ms"] = 1e3 * convertCpuS;
    state.counters["rest_cpu_ms"] = 1e3 * (exportCpuS - parseCpuS - convertCpuS - floorCpuS);
    state.counters["parse_ms"] = 1e3 * parseS;
    state.counters["convert_ms"] = 1e3 * convertS;
    state.counters["rest_ms"] = 1e3 * (exportS - parseS - convertS - floorS);
    std::system(("rm -rf '" + root + "'").c_str());
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(7);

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
