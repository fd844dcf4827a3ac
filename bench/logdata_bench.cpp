// Log file reading, parsing and decoding on a ~4 MiB log written by the engine model.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "logdata/DecodedSample.h"
#include "logdata/LogFile.h"
#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"

namespace {

using namespace dornick;

struct SampleLog {
    std::string dir;
    std::string path;
    std::size_t fileSize = 0;
    std::size_t records = 0;

    SampleLog() {
        char tmpl[] = "/tmp/dornick-logbench-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) std::abort();
        dir = tmpl;
        path = dir + "/bench.ltl";
        sim::EngineModel engine(2024);
        sim::LogImageBuilder image(528);
        constexpr std::size_t kTarget = 4u << 20;
        for (int log = 0; image.pages().size() < kTarget; ++log) {
            const bool full = log % 2 == 1;
            image.beginLog(full ? 55 : 34);
            for (int i = 0; i < 12000 && image.pages().size() < kTarget; ++i) {
                engine.step(100);
                image.addRecord(engine.record(full));
                ++records;
            }
            image.endLog();
        }
        if (!image.writeFile(path)) std::abort();
        fileSize = 2 + image.pages().size();
    }
    ~SampleLog() {
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }
};

const SampleLog& Sample() {
    static SampleLog log;
    return log;
}

void BM_ReadFile(benchmark::State& state) {
    const SampleLog& s = Sample();
    for (auto _ : state) {
        std::FILE* f = std::fopen(s.path.c_str(), "rb");
        std::vector<unsigned char> bytes(s.fileSize);
        const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.fileSize));
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

void BM_ParseLogFile(benchmark::State& state) {
    const SampleLog& s = Sample();
    std::vector<unsigned char> data;
    LogDirectory dir;
    for (auto _ : state) {
        if (ParseLogFile(s.path, data, dir) != 1) state.SkipWithError("file rejected");
        benchmark::DoNotOptimize(dir.logCount);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.fileSize));
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * s.records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseLogFile)->Unit(benchmark::kMillisecond);

void BM_ParseAndDecodeAll(benchmark::State& state) {
    const SampleLog& s = Sample();
    std::vector<unsigned char> data;
    LogDirectory dir;
    DecodedSample sample;
    const AnalogCalibration cal;
    std::size_t decoded = 0;
    for (auto _ : state) {
        if (ParseLogFile(s.path, data, dir) != 1) state.SkipWithError("file rejected");
        for (uint32_t log = 0; log < dir.logCount; ++log) {
            const int n = dir.entries[log].recordCount;
            for (int r = 0; r < n; ++r) {
                uint8_t type = 0;
                decoded += DecodeLogRecord(data, RecordOffset(dir, static_cast<int>(log), r), cal,
                                           sample, type);
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.fileSize));
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
    state.counters["records"] =
        static_cast<double>(decoded / std::max<std::size_t>(1, state.iterations()));
}
BENCHMARK(BM_ParseAndDecodeAll)->Unit(benchmark::kMillisecond);

}  // namespace
