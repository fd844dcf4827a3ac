// The log analysis commands: channels, log-stats, plot, cells and compare. They read log files
// only and need no device.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "analysis/LogNumbers.h"
#include "analysis/AnalysisData.h"
#include "analysis/ChannelCatalogue.h"
#include "analysis/Statistics.h"
#include "analysis/Views.h"
#include "analysis/draw/Figures.h"
#include "cli/AnalysisText.h"
#include "cli/Command.h"
#include "platform/posix/FileIo.h"
#include "platform/ui/terminal/LineBlock.h"

namespace dornick::cli {

using namespace dornick::analysis;

namespace {

// Returns the option's value, or `otherwise` when it was not given; an option given with an empty
// value returns the empty string, which callers testing empty() treat as absent.
std::string Option(const Context& c, const std::string& name, const std::string& otherwise = {}) {
    const auto it = c.invocation.options.find(name);
    return it == c.invocation.options.end() ? otherwise : it->second;
}

// True whenever the option was given at all, even with an empty value, unlike a test of
// Option(...).empty().
bool Has(const Context& c, const std::string& name) {
    return c.invocation.options.count(name) != 0;
}

// The whole text must be a decimal number in [low, high]: "12x" fails because `end` stops at 'x'.
// Leading blanks pass, since strtol skips them, but trailing ones fail. errno is cleared first, so
// only an overflow in this call (ERANGE) rejects the number, not one left by an earlier call.
bool ReadInt(const std::string& text, long low, long high, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

// The derived channels of every --define, each checked against those before it.
bool Definitions(const Context& c, std::vector<DerivedChannel>& out, std::string& error) {
    // All definitions arrive as one option value, one per line; an absent or empty --define yields
    // no line and so no definitions.
    std::istringstream lines(Option(c, "define"));
    std::string line;
    while (std::getline(lines, line)) {
        DerivedChannel d;
        DefinitionError why;
        // Each line is parsed against the channels accepted so far; at the first failure `out`
        // keeps only the earlier ones.
        if (!ParseDerivedChannel(line, out, d, why)) {
            error = "--define '" + line + "': " + why.message();
            return false;
        }
        out.push_back(d);
    }
    return true;
}

// The request's --log and --define; false with `why` for a usage error.
bool Request(const Context& c, AnalysisRequest& request, std::string& why) {
    // Without --log, request.log stays unset, which RunsTitle reports as every log. With it, the
    // number must be from 1 to kMaxLogs as shown to the person, and LogNumberShown converts it.
    if (Has(c, "log")) {
        long n = 0;
        if (!ReadInt(Option(c, "log"), 1, kMaxLogs, n)) {
            why = "--log takes a log number from 1 to " + std::to_string(kMaxLogs) +
                  ", as log-info shows it";
            return false;
        }
        request.log = LogNumberShown(static_cast<int>(n));
    }
    // Definitions appends to request.derived, so anything already there is kept.
    return Definitions(c, request.derived, why);
}

// Reads the file; the outcome for the person when it cannot.
bool Load(Context& c, const std::string& path, const AnalysisRequest& request, AnalysisData& data,
          Outcome& failed) {
    // The file is recorded before reading, so the result names it even when loading fails.
    c.result.set("file", path);
    std::string error;
    if (LoadForAnalysis(path, request, data, error)) return true;
    c.tell("dornick: " + error + "\n");
    failed = Outcome::Failed(error);
    return false;
}

// How wide a table may be: the terminal's width where standard output is one, else 80.
int TextWidth(const Context& c) {
    return Has(c, "output") ? 80 : ui::TerminalColumns(c.io.out, 80);
}

// Writes text output to -o FILE when given, else standard output.
Outcome Emit(Context& c, const std::string& text) {
    const std::string out = Option(c, "output");
    if (out.empty()) {
        c.say(text);
        return Outcome::Done();
    }
    // Open, write and commit run in order and stop at the first that fails; the message uses errno
    // as that step left it.
    ReplacementFile file;
    if (!file.open(out) || !file.write(text.data(), text.size()) || !file.commit()) {
        const std::string why = out + ": " + std::strerror(errno);
        c.tell("dornick: " + why + "\n");
        return Outcome::Failed(why);
    }
    c.result.set("output", out);
    c.tell("Written: " + out + "\n");
    return Outcome::Done();
}

bool PictureSize(const Context& c, int& width, int& height, std::string& why) {
    // 1000 x 700 is used when --size is absent or empty.
    width = 1000;
    height = 700;
    const std::string size = Option(c, "size");
    if (size.empty()) return true;
    // The text is split at the first lowercase 'x'. "800x600" gives 800 and 600; "800X600" has no
    // 'x' and fails; "800x600x2" fails because "600x2" is not a whole number.
    const std::size_t x = size.find('x');
    long w = 0, h = 0;
    if (x == std::string::npos || !ReadInt(size.substr(0, x), 100, 20000, w) ||
        !ReadInt(size.substr(x + 1), 100, 20000, h)) {
        why = "--size takes WIDTHxHEIGHT, each 100 to 20000 pixels";
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

Outcome SavePicture(Context& c, const Figure& figure) {
    std::string why;
    int width = 0, height = 0;
    // The size is checked before anything is drawn, so a bad --size is a usage error and no file
    // is written.
    if (!PictureSize(c, width, height, why)) return Outcome::Usage(why);
    const std::string out = Option(c, "out");
    if (!SaveFigure(figure, out, width, height, why)) {
        c.tell("dornick: " + why + "\n");
        return Outcome::Failed(why);
    }
    c.result.set("picture", out);
    c.tell("Written: " + out + "\n");
    return Outcome::Done();
}

bool Edges(const Context& c, const std::string& option, std::vector<double>& edges,
           std::string& why) {
    const std::string text = Option(c, option);
    // An absent or empty option returns true and leaves `edges` as they were, so CellEdges can
    // fill in defaults.
    if (text.empty()) return true;
    std::istringstream in(text);
    std::string item;
    edges.clear();
    // Items must be finite and strictly rising: "0,1000,1000" fails on the repeat and "0,,1000" on
    // the empty item. strtod accepts "1e3", and a trailing comma adds no item.
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const double v = std::strtod(item.c_str(), &end);
        if (item.empty() || *end != '\0' || !std::isfinite(v) || (!edges.empty() && v <= edges.back())) {
            why = "--" + option + " takes ascending numbers separated by commas (0,1000,2000)";
            return false;
        }
        edges.push_back(v);
    }
    if (edges.size() < 2) {
        why = "--" + option + " needs two edges at least";
        return false;
    }
    return true;
}

bool CellValueOf(const std::string& text, CellValue& out) {
    // An absent or empty --stat means the mean.
    if (text.empty() || text == "mean") out = CellValue::Mean;
    else if (text == "min") out = CellValue::Min;
    else if (text == "max") out = CellValue::Max;
    else return false;
    return true;
}

std::string RunsTitle(const AnalysisData& data, const std::optional<int>& log) {
    // Only the part after the last '/' is kept, so "logs/run.dud" with no log gives "run.dud,
    // every log".
    std::string name = data.file.path;
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    return name + (log ? ", log " + std::to_string(ShownLogNumber(*log)) : ", every log");
}

// A cells table over these logs, with the edges of --x-edges/--y-edges or the defaults.
// The cells' edges: those given, else those a map would have over the logs' values.
bool CellEdges(const Context& c, const std::vector<const LogColumns*>& logs, std::vector<double>& xEdges,
               std::vector<double>& yEdges, std::string& why) {
    // Each axis is handled on its own: given edges replace that axis, and only an axis still empty
    // gets defaults from its channel (rpm and tps unless --x or --y names another) over `logs`.
    if (!Edges(c, "x-edges", xEdges, why) || !Edges(c, "y-edges", yEdges, why)) return false;
    if (xEdges.empty()) xEdges = DefaultCellEdges(logs, Option(c, "x", "rpm"));
    if (yEdges.empty()) yEdges = DefaultCellEdges(logs, Option(c, "y", "tps"));
    return true;
}

bool MakeCells(const Context& c, const std::vector<const LogColumns*>& logs, CellTable& table,
               std::string& why, std::vector<double> xEdges = {}, std::vector<double> yEdges = {}) {
    CellValue which{};
    // --stat is checked first, so a bad value is reported even when the edges are also bad.
    if (!CellValueOf(Option(c, "stat"), which)) {
        why = "--stat is mean, min or max";
        return false;
    }
    // RunCompare passes both edge lists already filled, so the same grid is used for each of its
    // runs; otherwise the edges come from the options or the defaults.
    if (xEdges.empty() || yEdges.empty()) {
        if (!CellEdges(c, logs, xEdges, yEdges, why)) return false;
    }
    // The rpm and tps defaults here must match those in CellEdges and in RunCells's requested
    // columns.
    table = ComputeCells(logs, Option(c, "x", "rpm"), Option(c, "y", "tps"), Option(c, "value"), which,
                         xEdges, yEdges);
    return true;
}

}  // namespace

// Reads no file. The header's spacing matches the widths 13, 28 and 6 in the format, so a longer
// name pushes the rest of its row to the right.
Outcome RunChannels(Context& c) {
    std::string text = "name          label                        unit   records\n";
    Json list = Json::Array();
    for (const ChannelInfo& ch : DecodedChannels()) {
        char line[160];
        std::snprintf(line, sizeof line, "%-13s %-28s %-6s %s\n", ch.name, ch.label, ch.unit,
                      ch.fullOnly ? "full" : "short and full");
        text += line;
        list.push(Json::Object()
                      .set("name", ch.name)
                      .set("label", ch.label)
                      .set("unit", ch.unit)
                      .set("full_records_only", ch.fullOnly));
    }
    text += "\nIn --define expressions write \"-\" as \"_\" (lean_ve); \"time\" is the sample time in "
            "seconds.\n";
    c.result.set("channels", std::move(list));
    c.say(text);
    return Outcome::Done();
}

Outcome RunLogStats(Context& c) {
    AnalysisRequest request;
    std::string why;
    if (!Request(c, request, why)) return Outcome::Usage(why);
    // The checks are made before loading, so a usage error costs no file read.
    if (Has(c, "csv") && c.invocation.json) return Outcome::Usage("--csv and --json: choose one");
    request.statisticsOnly = true;
    AnalysisData data;
    Outcome failed;
    if (!Load(c, c.invocation.operands[0], request, data, failed)) return failed;
    std::vector<LogStatistics> all;
    for (const LogColumns& log : data.logs) all.push_back(ComputeStatistics(log));
    // The JSON result is set whatever the text form; Emit writes only the chosen text, CSV or
    // table.
    c.result.set("logs", StatisticsJson(all));
    return Emit(c, Has(c, "csv") ? StatisticsCsv(all) : StatisticsText(data.file.path, all));
}

Outcome RunPlot(Context& c) {
    AnalysisRequest request;
    std::string why;
    if (!Request(c, request, why)) return Outcome::Usage(why);
    if (!Has(c, "x")) return Outcome::Usage("plot needs --x CHANNEL (and --y for a scatter)");
    if (!Has(c, "out")) return Outcome::Usage("plot needs --out FILE.png or FILE.svg");
    const std::string x = Option(c, "x"), y = Option(c, "y"), colour = Option(c, "color");
    // Requested columns come in the order x, y, then the colour channel.
    if (!y.empty()) request.columns = {x, y};
    else request.columns = {x};
    if (!colour.empty()) request.columns.push_back(colour);
    // Checked before the file is loaded, although the columns were already listed.
    if (y.empty() && !colour.empty()) return Outcome::Usage("--color colours a scatter: give --y");
    long bins = 0;
    // bins stays 0 when --bins is absent. With --y, any --bins is a usage error and the message
    // names that, whether or not the number is valid.
    if (Has(c, "bins") && (!ReadInt(Option(c, "bins"), 1, 1000, bins) || !y.empty()))
        return Outcome::Usage(y.empty() ? "--bins takes 1 to 1000" : "--bins is for a histogram (no --y)");
    AnalysisData data;
    Outcome failed;
    if (!Load(c, c.invocation.operands[0], request, data, failed)) return failed;
    const std::vector<const LogColumns*> logs = data.views();
    if (y.empty()) {
        const ChannelInfo* info = FindDecodedChannel(x);
        HistogramFigure f;
        // A channel missing from the catalogue (info null) is binned as non-integral.
        f.histogram = MakeHistogram(logs, x, static_cast<int>(bins), info && info->integral);
        f.title = "Histogram of " + x + ": " + RunsTitle(data, request.log);
        f.xLabel = ColumnLabel(x);
        f.seconds = Has(c, "seconds");
        // An empty histogram is a failure before any picture is written.
        if (f.histogram.total == 0) {
            c.tell("dornick: no value of " + x + " in " + RunsTitle(data, request.log) + "\n");
            return Outcome::Failed("no value of " + x + " to draw");
        }
        c.result.set("samples", static_cast<int64_t>(f.histogram.total));
        c.result.set("bins", static_cast<int64_t>(f.histogram.counts.size()));
        return SavePicture(c, f);
    }
    ScatterFigure f;
    f.columns = ScatterOf(logs, x, y, colour);
    f.window = WindowAround(f.columns);
    f.title = y + " against " + x + (colour.empty() ? "" : ", coloured by " + colour) + ": " +
              RunsTitle(data, request.log);
    f.xLabel = ColumnLabel(x);
    f.yLabel = ColumnLabel(y);
    f.colourLabel = colour.empty() ? "" : ColumnLabel(colour);
    std::size_t points = 0;
    // Points are summed over the logs' scatter columns; with none the command fails rather than
    // drawing an empty plot.
    for (const ScatterColumns& s : f.columns) points += s.x->size();
    if (points == 0) {
        c.tell("dornick: no sample carries " + x + " and " + y + " in " + RunsTitle(data, request.log) + "\n");
        return Outcome::Failed("no point to draw");
    }
    c.result.set("points", static_cast<int64_t>(points));
    return SavePicture(c, f);
}

Outcome RunCells(Context& c) {
    AnalysisRequest request;
    std::string why;
    if (!Request(c, request, why)) return Outcome::Usage(why);
    if (Has(c, "csv") && c.invocation.json) return Outcome::Usage("--csv and --json: choose one");
    request.columns = {Option(c, "x", "rpm"), Option(c, "y", "tps")};
    if (Has(c, "value")) request.columns.push_back(Option(c, "value"));
    AnalysisData data;
    Outcome failed;
    if (!Load(c, c.invocation.operands[0], request, data, failed)) return failed;
    // A log without the channel (a full-record channel of a log of short records) would leave
    // every cell blank, as if the engine had never been there: say so instead.
    for (const std::string& name : request.columns) {
        std::string missing;
        int logsMissing = 0;
        bool anywhere = false;
        // For each requested column, logs lacking it are listed by their shown numbers. For
        // example, rpm missing only from log 2 prints "no rpm in log 2 ..." and continues; only a
        // column found in no log at all fails.
        for (const LogColumns* log : data.views()) {
            if (log->find(name)) {
                anywhere = true;
                continue;
            }
            missing += (missing.empty() ? "" : ", ") + std::to_string(ShownLogNumber(log->logNumber));
            ++logsMissing;
        }
        if (missing.empty()) continue;
        c.tell("dornick: no " + name + (logsMissing == 1 ? " in log " : " in logs ") + missing +
               " (a log of short records carries " +
               "no full-record channel)\n");
        if (!anywhere) return Outcome::Failed("no " + name + " in the logs chosen");
    }
    CellTable table;
    // Errors from MakeCells (bad --stat or edges) are usage errors, though they are found only
    // after the file is loaded.
    if (!MakeCells(c, data.views(), table, why)) return Outcome::Usage(why);
    // The cells are recorded in the result before the picture is saved.
    c.result.set("cells", CellsJson(table));
    if (Has(c, "out")) {
        CellsFigure f{table, "Time in cells" + (table.value.empty() ? "" : " and " + table.value) +
                                 ": " + RunsTitle(data, request.log),
                      ColumnLabel(table.x), ColumnLabel(table.y), ColumnLabel(table.value), false};
        // When the picture fails, that outcome is returned and the table is not written.
        if (Outcome o = SavePicture(c, f); o.exitCode != kExitDone) return o;
    }
    return Emit(c, Has(c, "csv") ? CellsCsv(table) : CellsText(table, TextWidth(c)));
}

Outcome RunCompare(Context& c) {
    std::string why;
    std::vector<DerivedChannel> derived;
    if (!Definitions(c, derived, why)) return Outcome::Usage(why);
    Alignment align;
    if (!ParseAlignment(Option(c, "align"), align, why)) return Outcome::Usage(why);
    std::vector<std::string> channels;
    {
        // Channels are split at commas and empty items skipped: "rpm,,tps" gives rpm and tps,
        // while ",," gives none and is a usage error. The default is rpm.
        std::istringstream in(Option(c, "channels", "rpm"));
        for (std::string ch; std::getline(in, ch, ',');)
            if (!ch.empty()) channels.push_back(ch);
    }
    if (channels.empty()) return Outcome::Usage("--channels names one channel at least");
    AnalysisRequest request;
    request.derived = derived;
    request.columns = channels;
    // The time column is always requested, since both the alignment and the traces need it.
    request.columns.push_back(kTimeColumnName);
    // Event alignment needs its own channel loaded as well.
    if (align.kind == Alignment::Kind::Event) request.columns.push_back(align.channel);
    const bool cells = Has(c, "value");
    if (cells) {
        request.columns.push_back(Option(c, "x", "rpm"));
        request.columns.push_back(Option(c, "y", "tps"));
        request.columns.push_back(Option(c, "value"));
    }
    AnalysisData runs[2];
    Json runList = Json::Array();
    std::vector<double> offsets;
    std::vector<std::string> labels;
    for (int r = 0; r < 2; ++r) {
        RunSpec spec;
        if (!ParseRunSpec(c.invocation.operands[static_cast<std::size_t>(r)], spec, why))
            return Outcome::Usage(why);
        // Each run gets its own copy of the request, differing only in the log it names.
        AnalysisRequest one = request;
        one.log = spec.log;
        Outcome failed;
        if (!Load(c, spec.path, one, runs[r], failed)) return failed;
        // A run named without FILE:LOG must hold exactly one log; otherwise this is a usage error
        // that lists the file's logs.
        if (!spec.log && runs[r].logs.size() != 1) {
            return Outcome::Usage(spec.path + " holds several logs (" +
                                  ShownLogList(runs[r].file.logs) + "): name one as FILE:LOG");
        }
        double at = 0;
        // The alignment time of each run's single log becomes its offset, which its traces carry
        // into the figure.
        if (!AlignmentTime(runs[r].logs.front(), align, at, why)) {
            c.tell("dornick: " + spec.path + ": " + why + "\n");
            return Outcome::Failed(why);
        }
        offsets.push_back(at);
        labels.push_back(RunLabel(spec.path, runs[r].logs.front().logNumber));
        runList.push(Json::Object()
                         .set("file", spec.path)
                         .set("log", ShownLogNumber(runs[r].logs.front().logNumber))
                         .set("aligned_at_s", at));
    }
    c.result.set("align", align.text());
    c.result.set("runs", std::move(runList));

    CompareFigure figure;
    figure.title = "Two runs aligned at " + align.text();
    figure.runLabels = labels;
    for (const std::string& ch : channels) {
        ComparePanel panel{ColumnLabel(ch), {}};
        for (int r = 0; r < 2; ++r) {
            const LogColumns& log = runs[r].logs.front();
            const std::vector<float>* v = log.find(ch);
            // A channel a run lacks gets no trace from that run, but its panel is still added.
            if (!v) continue;
            panel.traces.push_back({r, labels[static_cast<std::size_t>(r)], log.find(kTimeColumnName),
                                    v, offsets[static_cast<std::size_t>(r)]});
        }
        figure.panels.push_back(panel);
    }
    figure.time = CompareTimeRange(figure);
    c.result.set("means", CompareMeansJson(runs[0].logs.front(), runs[1].logs.front(), channels));
    std::string text = CompareMeansText(labels, runs[0].logs.front(), runs[1].logs.front(), channels);

    if (cells) {
        // One grid for both runs, so that their cells meet.
        std::vector<const LogColumns*> both{&runs[0].logs.front(), &runs[1].logs.front()};
        // One grid over both runs.
        std::vector<double> xEdges, yEdges;
        // The edges are computed once over both runs and handed to both MakeCells calls. Because
        // both lists are then filled, neither call recomputes them from its own run alone.
        if (!CellEdges(c, both, xEdges, yEdges, why)) return Outcome::Usage(why);
        CellTable a, b;
        if (!MakeCells(c, {both[0]}, a, why, xEdges, yEdges) || !MakeCells(c, {both[1]}, b, why, xEdges, yEdges))
            return Outcome::Usage(why);
        // The difference is taken in the order the text states: the second run minus the first.
        const CellTable diff = CellDifference(a, b);
        c.result.set("cell_difference", CellsJson(diff));
        text += "\nDifference of " + diff.value + " per cell (" + labels[1] + " minus " + labels[0] +
                "):\n" + CellsText(diff, TextWidth(c));
    }
    if (Has(c, "out")) {
        // The picture is saved before the text is printed, so a failed save prints nothing.
        if (Outcome o = SavePicture(c, figure); o.exitCode != kExitDone) return o;
    }
    // Compare always writes to standard output; -o is not consulted here.
    c.say(text);
    return Outcome::Done();
}

}  // namespace dornick::cli
