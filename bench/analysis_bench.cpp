// Log analysis on a file of 17 logs, a million full records (59 MB), each against decoding alone
// in the same run: BM_DecodeOnly decodes every record of every log into its sample and nothing
// more (the floor); BM_CheckOnly only checks every record; BM_DecodeColumns keeps every channel
// as columns; BM_Statistics computes every channel's statistics as log-stats does (no column
// kept), BM_StatisticsWithColumns as the analysis window does (every column kept); BM_Cells
// decodes rpm, tps and lean VE and fills the cells table. BM_Scatter rasterises a million
// decoded points into 1000 x 700, as a redraw of the scatter (a pan or zoom) does;
// BM_ScatterPainted paints the whole coloured scatter picture (axes, raster and colour bar)
// into a 1000 x 700 image.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/AnalysisData.h"
#include "analysis/Statistics.h"
#include "analysis/Views.h"
#include "analysis/draw/FigurePainter.h"
#include <QGuiApplication>
#include <QImage>
#include "logdata/DecodedSample.h"
#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"

namespace {

using namespace dornick;
using namespace dornick::analysis;

struct BigLog {
    std::string path;
    LoadedLogFile file;
    std::size_t records = 0;

    BigLog() {
        char tmpl[] = "/tmp/dornick-analysisbench-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) std::abort();
        path = std::string(tmpl) + "/day.ltl";
        sim::EngineModel engine(7);
        sim::LogImageBuilder image(528);
        // Full records, 9 to a page: a million records fill about 59 MB.
        while (records < 1'000'000) {
            image.beginLog(55);
            for (int i = 0; i < 60000 && records < 1'000'000; ++i, ++records) {
                engine.step(100);
                image.addRecord(engine.record(true));
            }
            image.endLog();
        }
        if (!image.writeFile(path) || !LoadLogFile(path, file)) std::abort();
    }
    ~BigLog() {
        std::remove(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
};

BigLog& Log() {
    static BigLog log;
    return log;
}

std::vector<LogColumns> Decode(const std::vector<std::string>& columns, bool statisticsOnly = false) {
    AnalysisRequest request;
    request.columns = columns;
    request.statisticsOnly = statisticsOnly;
    std::vector<LogColumns> logs;
    std::string error;
    if (!DecodeForAnalysis(Log().file, request, logs, error)) std::abort();
    return logs;
}

void BM_DecodeOnly(benchmark::State& state) {
    const LoadedLogFile& f = Log().file;
    const AnalogCalibration volts{};
    for (auto _ : state) {
        DecodedSample sample;
        std::size_t valid = 0;
        for (int n : f.logs) {
            const int count = f.directory.entries[static_cast<std::size_t>(n)].recordCount;
            for (int r = 0; r < count; ++r) {
                uint8_t type = 0;
                valid += DecodeLogRecord(f.data, RecordOffset(f.directory, n, r), volts, sample, type);
            }
        }
        benchmark::DoNotOptimize(valid);
        benchmark::DoNotOptimize(sample.channelValue);
    }
    state.counters["records"] = static_cast<double>(Log().records);
    state.counters["file_MB"] = static_cast<double>(f.data.size()) / 1e6;
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

// Every record's checks and nothing read: below this no view that trusts its records can go.
void BM_CheckOnly(benchmark::State& state) {
    const LoadedLogFile& f = Log().file;
    for (auto _ : state) {
        std::size_t valid = 0;
        for (int n : f.logs) {
            const int count = f.directory.entries[static_cast<std::size_t>(n)].recordCount;
            for (int r = 0; r < count; ++r) {
                uint8_t type = 0;
                valid += CheckLogRecord(f.data.data(), f.data.size(), RecordOffset(f.directory, n, r), type);
            }
        }
        benchmark::DoNotOptimize(valid);
    }
}
BENCHMARK(BM_CheckOnly)->Unit(benchmark::kMillisecond);

void BM_DecodeColumns(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<LogColumns> logs = Decode({});
        bytes = 0;
        for (const LogColumns& l : logs) {
            bytes += l.timeMs.size() * 4 + l.weight.size() * 4 + l.errorCodes.size() * 2;
            for (const auto& c : l.decoded) bytes += c.size() * 4;
        }
    }
    state.counters["columns_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_DecodeColumns)->Unit(benchmark::kMillisecond);

// The statistics alone, as log-stats takes them: no column kept.
void BM_Statistics(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<LogColumns> logs = Decode({}, true);
        for (const LogColumns& l : logs) benchmark::DoNotOptimize(ComputeStatistics(l));
    }
}
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);

// As the analysis window takes them: every channel kept as a column for the other views too.
void BM_StatisticsWithColumns(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<LogColumns> logs = Decode({});
        for (const LogColumns& l : logs) benchmark::DoNotOptimize(ComputeStatistics(l));
    }
}
BENCHMARK(BM_StatisticsWithColumns)->Unit(benchmark::kMillisecond);

void BM_Cells(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<LogColumns> logs = Decode({"rpm", "tps", "lean-ve"});
        std::vector<const LogColumns*> views;
        for (const LogColumns& l : logs) views.push_back(&l);
        benchmark::DoNotOptimize(ComputeCells(views, "rpm", "tps", "lean-ve", CellValue::Mean,
                                              DefaultCellEdges(views, "rpm"),
                                              DefaultCellEdges(views, "tps")));
    }
}
BENCHMARK(BM_Cells)->Unit(benchmark::kMillisecond);

void BM_Scatter(benchmark::State& state) {
    static const std::vector<LogColumns> logs = Decode({"rpm", "tps", "ect"});
    std::vector<const LogColumns*> views;
    for (const LogColumns& l : logs) views.push_back(&l);
    const bool coloured = state.range(0) != 0;
    const std::vector<ScatterColumns> columns = ScatterOf(views, "rpm", "tps", coloured ? "ect" : "");
    const PlotWindow window = WindowAround(columns);
    DensityRaster raster;
    for (auto _ : state) {
        Rasterise(columns, window, 1000, 700, raster);
        benchmark::DoNotOptimize(raster.counts.data());
    }
    state.counters["points"] = static_cast<double>(raster.points);
}
BENCHMARK(BM_Scatter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole picture as the window paints it: axes, raster, colour bar, into 1000 x 700.
void BM_ScatterPainted(benchmark::State& state) {
    static int argc = 3;
    static char a0[] = "bench", a1[] = "-platform", a2[] = "offscreen";
    static char* argv[] = {a0, a1, a2, nullptr};
    static QGuiApplication app(argc, argv);
    static const std::vector<LogColumns> logs = Decode({"rpm", "tps", "ect"});
    std::vector<const LogColumns*> views;
    for (const LogColumns& l : logs) views.push_back(&l);
    ScatterFigure f;
    f.columns = ScatterOf(views, "rpm", "tps", "ect");
    f.window = WindowAround(f.columns);
    f.colourLabel = "ECT";
    const Figure figure = f;
    QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        PaintFigure(p, QRectF(0, 0, 1000, 700), figure);
    }
}
BENCHMARK(BM_ScatterPainted)->Unit(benchmark::kMillisecond);

}  // namespace
