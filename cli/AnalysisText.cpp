/*
 * Turns the results of the log analysis into output, with a text for a person and a JSON value for
 * scripts for each kind of result: per-log channel statistics, a table of cells, and time-weighted
 * means of two runs set side by side. Each text and JSON pair reads the same inputs. Where the
 * text prints "-", "no value" or a sentence, the JSON carries null or leaves the entry out. Small
 * helpers in the unnamed namespace format milliseconds, units, band names and padding for the text
 * side. ParseRunSpec and RunLabel handle the "file:log" operands, turning a log number as the user
 * types it into the kept one and back.
 */
#include "cli/AnalysisText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analysis/AnalysisData.h"
#include "analysis/LogNumbers.h"
#include "analysis/ChannelCatalogue.h"

namespace dornick::cli {

using namespace dornick::analysis;

namespace {

// Splits milliseconds into seconds and a zero-padded remainder: 61005 gives "61.005 s" and 61050
// gives "61.050 s", never "61.5 s".
std::string Seconds(uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%03u s", ms / 1000, ms % 1000);
    return text;
}

// Empty when the channel is not in the decoded catalogue, so such a channel has a blank unit
// column in the text and "" in the JSON.
std::string Unit(const std::string& name) {
    const ChannelInfo* c = FindDecodedChannel(name);
    return c ? c->unit : "";
}

std::string BandName(const BandTime& b) {
    char text[64];
    if (!std::isfinite(b.low)) std::snprintf(text, sizeof text, "below %g", b.high);
    else if (!std::isfinite(b.high)) std::snprintf(text, sizeof text, "%g and above", b.low);
    else std::snprintf(text, sizeof text, "%g to %g", b.low, b.high);
    return text;
}

// `there` ends false when the log has no such channel, and the result is then NaN. It also ends
// false when the channel has no counted sample. Either way callers must test `there` before using
// the value. The mean is weighted by the log's own weight column.
double TimeMean(const LogColumns& log, const std::string& channel, bool& there) {
    const std::vector<float>* v = log.find(channel);
    there = v != nullptr;
    if (!v) return std::nan("");
    const ChannelStatistics s = SummariseChannel(channel, *v, log.weight, {});
    there = s.count > 0;
    return s.timeMean;
}

// `text` followed by spaces to `columns` characters as a terminal shows them: a UTF-8 "°C" is
// two characters in three bytes, which printf's padding would count as three.
std::string PadRight(const std::string& text, std::size_t columns) {
    std::size_t shown = 0;
    for (unsigned char ch : text) shown += (ch & 0xC0) != 0x80;
    // Counts one column per code point, by skipping UTF-8 continuation bytes. Text already as wide
    // as `columns`, or wider, comes back unchanged and is never cut.
    return text + std::string(shown < columns ? columns - shown : 0, ' ');
}

}  // namespace

// Writes one block per log, each ended by a blank line. A log with no valid record gets only its
// header line, ending ": nothing to count", and none of the tables below it.
std::string StatisticsText(const std::string& path, const std::vector<LogStatistics>& logs) {
    std::string out;
    char line[256];
    for (const LogStatistics& log : logs) {
        std::snprintf(line, sizeof line, "%s, log %d: %d %s records (%zu valid)", path.c_str(),
                      ShownLogNumber(log.logNumber), log.records, log.full ? "full" : "short", log.validRecords);
        out += line;
        if (log.validRecords == 0) {
            out += ": nothing to count\n\n";
            continue;
        }
        out += ", " + Seconds(log.startMs) + " to " + Seconds(log.endMs) + " (" +
               Fixed(log.seconds, 1) + " s logged)\n  " + log.ecuTypeText + ", " +
               log.firmwareText + "\n";
        std::snprintf(line, sizeof line, "  %-12s %-6s %8s %10s %10s %10s %10s %10s\n", "channel",
                      "unit", "count", "min", "max", "mean", "stddev", "time-mean");
        out += line;
        for (const ChannelStatistics& c : log.channels) {
            // The unit goes through PadRight and plain %s rather than %-6s as in the header, so a
            // multi-byte unit still lines up under "unit".
            std::snprintf(line, sizeof line, "  %-12s %s %8zu %10s %10s %10s %10s %10s\n",
                          c.name.c_str(), PadRight(Unit(c.name), 6).c_str(), c.count, Fixed(c.min, 2).c_str(),
                          Fixed(c.max, 2).c_str(), Fixed(c.mean, 2).c_str(),
                          Fixed(c.stddev, 2).c_str(), Fixed(c.timeMean, 2).c_str());
            // A channel with count 0 drops the formatted line and prints "no value" instead, since
            // none of its numbers came from a sample.
            out += c.count ? line : "  " + c.name + ": no value\n";
        }
        out += "  Time in bands (seconds):\n";
        for (const ChannelStatistics& c : log.channels) {
            out += "    " + c.name + ":";
            for (const BandTime& b : c.bands) out += " " + BandName(b) + " " + Fixed(b.seconds, 1) + ";";
            // Overwrites the last band's trailing ';' with the newline. A channel with no bands
            // has its ':' overwritten instead, leaving just the name.
            out.back() = '\n';
        }
        if (log.errors.empty()) {
            // An empty list means "none" only for full records; short records carry no error
            // codes, so it is reported as not known rather than clean.
            out += log.full ? "  ECU error codes: none\n" : "  ECU error codes: not in short records\n";
        } else {
            out += "  ECU error codes:\n";
            for (const ErrorCodeSeen& e : log.errors) {
                std::snprintf(line, sizeof line, "    code %d: %zu samples, first at %s, last at %s\n",
                              e.code, e.samples, Seconds(e.firstMs).c_str(), Seconds(e.lastMs).c_str());
                out += line;
            }
        }
        out += "\n";
    }
    return out;
}

// Builds an array with one object per log. Unlike the text, a log with no valid record still lists
// its channels and error codes.
Json StatisticsJson(const std::vector<LogStatistics>& logs) {
    Json list = Json::Array();
    for (const LogStatistics& log : logs) {
        Json channels = Json::Array();
        for (const ChannelStatistics& c : log.channels) {
            Json bands = Json::Array();
            for (const BandTime& b : c.bands)
                bands.push(Json::Object().set("low", b.low).set("high", b.high).set("seconds", b.seconds));
            // A channel with no counted sample still gives its count (0) and bands, but null for
            // min, max, mean, stddev and time-weighted mean.
            const bool any = c.count > 0;
            channels.push(Json::Object()
                              .set("name", c.name)
                              .set("unit", Unit(c.name))
                              .set("count", static_cast<int64_t>(c.count))
                              .set("min", any ? Json(c.min) : Json())
                              .set("max", any ? Json(c.max) : Json())
                              .set("mean", any ? Json(c.mean) : Json())
                              .set("stddev", any ? Json(c.stddev) : Json())
                              .set("time_weighted_mean", any ? Json(c.timeMean) : Json())
                              .set("bands", std::move(bands)));
        }
        Json errors = Json::Array();
        for (const ErrorCodeSeen& e : log.errors)
            errors.push(Json::Object()
                            .set("code", e.code)
                            .set("samples", static_cast<int64_t>(e.samples))
                            .set("first_ms", static_cast<int64_t>(e.firstMs))
                            .set("last_ms", static_cast<int64_t>(e.lastMs)));
        // "number" is the shown log number, the same one the text header prints and ParseRunSpec
        // accepts.
        list.push(Json::Object()
                      .set("number", ShownLogNumber(log.logNumber))
                      .set("record_kind", log.full ? "full" : "short")
                      .set("records", log.records)
                      .set("valid_records", static_cast<int64_t>(log.validRecords))
                      .set("start_ms", static_cast<int64_t>(log.startMs))
                      .set("end_ms", static_cast<int64_t>(log.endMs))
                      .set("seconds", log.seconds)
                      .set("ecu_type", log.ecuTypeText)
                      .set("ecu_firmware", log.firmwareText)
                      .set("channels", std::move(channels))
                      .set("error_codes", std::move(errors)));
    }
    return list;
}

std::string CellsText(const CellTable& t, int width) {
    // A table with no row or no column prints only this sentence.
    if (t.columns() == 0 || t.rows() == 0) return "No value to put in cells.\n";
    // With a value channel a cell shows that channel's mean, min or max and is blank without
    // samples. Without one it shows seconds spent and is blank unless visited.
    const bool byValue = !t.value.empty();
    std::string out = byValue ? t.value + " (" +
                                    (t.which == CellValue::Mean ? "mean" : t.which == CellValue::Min ? "min" : "max") +
                                    ") in cells of " + t.y + " (rows) by " + t.x + " (columns); blank: never there\n"
                              : "Seconds in cells of " + t.y + " (rows) by " + t.x + " (columns); blank: never there\n";
    const auto edge = [](double e) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", e);
        return std::string(text);
    };
    // Every text first, so that each column is as wide as its widest.
    const std::size_t rows = t.rows(), columns = t.columns();
    std::vector<std::string> texts(rows * columns);
    std::vector<std::size_t> columnWidth(columns);
    // Each column starts as wide as its edge label, so the header never overflows its column.
    for (std::size_t c = 0; c < columns; ++c) columnWidth[c] = edge(t.xEdges[c]).size();
    // Rows are y and columns x, so with y "load" and x "speed" the corner reads "load\speed".
    const std::string corner = t.y + "\\" + t.x;
    std::size_t labelWidth = corner.size();
    for (std::size_t r = 0; r < rows; ++r) {
        labelWidth = std::max(labelWidth, edge(t.yEdges[r]).size());
        for (std::size_t c = 0; c < columns; ++c) {
            const Cell& x = t.at(r, c);
            if (!(byValue ? x.samples > 0 : x.visited())) continue;
            const double v = byValue ? x.value(t.which) : x.seconds;
            std::string& text = texts[r * columns + c];
            // Two decimals below 100 in magnitude, otherwise one: 3.456 prints "3.46" and 123.456
            // prints "123.5".
            const int decimals = std::abs(v) < 100 ? 2 : 1;
            // A difference that rounds to nothing reads "0.00", not "-0.00".
            text = Fixed(std::abs(v) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : v, decimals);
            columnWidth[c] = std::max(columnWidth[c], text.size());
        }
    }
    // Right-aligns by padding on the left, counting bytes, unlike PadRight.
    const auto pad = [](const std::string& text, std::size_t w) {
        return std::string(w > text.size() ? w - text.size() : 0, ' ') + text;
    };
    // Columns that do not fit the width go on in a block of their own below, each block with
    // its row labels, as a wide table is read on a terminal.
    for (std::size_t first = 0; first < columns;) {
        std::size_t end = first, used = labelWidth;
        // A block always takes its first column even if that alone passes `width`, so the loop
        // always advances. Each later column joins while the label width plus two spaces and the
        // column width per column stays within `width`. Example: label 6, columns 5 wide, width
        // 20: 6+7=13, then 20 fits, then 27 does not, so two columns per block.
        while (end < columns && (end == first || used + 2 + columnWidth[end] <= static_cast<std::size_t>(width)))
            used += 2 + columnWidth[end++];
        if (first > 0) out += "\n";
        out += pad(corner, labelWidth);
        for (std::size_t c = first; c < end; ++c) out += "  " + pad(edge(t.xEdges[c]), columnWidth[c]);
        out += "\n";
        // The highest row first, as a map reads.
        for (std::size_t r = rows; r-- > 0;) {
            std::string line = pad(edge(t.yEdges[r]), labelWidth);
            for (std::size_t c = first; c < end; ++c) line += "  " + pad(texts[r * columns + c], columnWidth[c]);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += line + "\n";
        }
        first = end;
    }
    // Mentioned only when some sample fell outside.
    if (t.outside) out += std::to_string(t.outside) + " samples lie outside the cells' edges.\n";
    return out;
}

// Lists only visited cells, each with its row and column index into y_edges and x_edges. Row 0 is
// the lowest edge here, although the text prints it last. samples and value appear only when the
// table has a value channel.
Json CellsJson(const CellTable& t) {
    Json x = Json::Array(), y = Json::Array(), cells = Json::Array();
    for (double e : t.xEdges) x.push(e);
    for (double e : t.yEdges) y.push(e);
    for (std::size_t r = 0; r < t.rows(); ++r) {
        for (std::size_t c = 0; c < t.columns(); ++c) {
            const Cell& cell = t.at(r, c);
            if (!cell.visited()) continue;
            Json j = Json::Object();
            j.set("row", static_cast<int64_t>(r)).set("column", static_cast<int64_t>(c)).set("seconds", cell.seconds);
            if (!t.value.empty())
                j.set("samples", static_cast<int64_t>(cell.samples)).set("value", cell.value(t.which));
            cells.push(std::move(j));
        }
    }
    return Json::Object()
        .set("x", t.x)
        .set("y", t.y)
        .set("value", t.value.empty() ? Json() : Json(t.value))
        .set("x_edges", std::move(x))
        .set("y_edges", std::move(y))
        .set("outside", static_cast<int64_t>(t.outside))
        .set("cells", std::move(cells));
}

// Splits at the last colon only when everything after it is digits. Otherwise the whole text is
// the path, with no log, and the call succeeds. "ride.ltl:3" gives "ride.ltl" and log 3 as kept.
// "a:b.ltl" and "ride.ltl:" stay whole.
bool ParseRunSpec(const std::string& text, RunSpec& out, std::string& error) {
    out = RunSpec{text, std::nullopt};
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 == text.size()) return true;
    const std::string tail = text.substr(colon + 1);
    for (char ch : tail)
        if (ch < '0' || ch > '9') return true;  // a colon in the file's own name
    const long n = std::strtol(tail.c_str(), nullptr, 10);
    // The length limit refuses digit strings before strtol could overflow, and also refuses a
    // zero-padded "x:00003". "x:0" fails because 0 is below 1.
    if (tail.size() > 4 || n < 1 || n > kMaxLogs) {
        error = text + ": a log number is 1 to " + std::to_string(kMaxLogs) + ", as log-info shows it";
        return false;
    }
    out.path = text.substr(0, colon);
    out.log = LogNumberShown(static_cast<int>(n));
    return true;
}

// Keeps only what follows the last '/': "/home/u/ride.ltl" gives "ride.ltl log N", with N the
// shown number.
std::string RunLabel(const std::string& path, int log) {
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? path : path.substr(slash + 1)) + " log " + std::to_string(ShownLogNumber(log));
}

// Reads labels[0] and labels[1], so `labels` needs at least two entries. The difference is b minus
// a, printed only when both runs have the channel, otherwise "-".
std::string CompareMeansText(const std::vector<std::string>& labels, const LogColumns& a,
                             const LogColumns& b, const std::vector<std::string>& channels) {
    std::string out = "Time-weighted means: " + labels[0] + " | " + labels[1] + " | difference\n";
    char line[160];
    for (const std::string& ch : channels) {
        bool inA = false, inB = false;
        const double ma = TimeMean(a, ch, inA), mb = TimeMean(b, ch, inB);
        // The strings from Fixed live until the end of the full statement, so their c_str pointers
        // stay valid through snprintf.
        std::snprintf(line, sizeof line, "  %-12s %10s %10s %10s\n", ch.c_str(),
                      inA ? Fixed(ma, 2).c_str() : "-", inB ? Fixed(mb, 2).c_str() : "-",
                      inA && inB ? Fixed(mb - ma, 2).c_str() : "-");
        out += line;
    }
    return out;
}

// One object per channel in the order given, with null wherever the text prints "-".
Json CompareMeansJson(const LogColumns& a, const LogColumns& b, const std::vector<std::string>& channels) {
    Json out = Json::Array();
    for (const std::string& ch : channels) {
        bool inA = false, inB = false;
        const double ma = TimeMean(a, ch, inA), mb = TimeMean(b, ch, inB);
        out.push(Json::Object()
                     .set("channel", ch)
                     .set("a", inA ? Json(ma) : Json())
                     .set("b", inB ? Json(mb) : Json())
                     .set("difference", inA && inB ? Json(mb - ma) : Json()));
    }
    return out;
}

}  // namespace dornick::cli
