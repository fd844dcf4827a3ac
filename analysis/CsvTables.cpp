/*
 * Formats the statistics, histogram, cell-table and sample views as comma-separated text, one
 * header line followed by one line per item. Non-finite numbers become empty fields. General and
 * Fixed do all the number formatting.
 */
#include "analysis/CsvTables.h"
#include "analysis/LogNumbers.h"

#include <cmath>
#include <cstdio>

namespace dornick::analysis {
namespace {

// %.6g keeps at most six significant digits: 0.1234567 prints "0.123457" and 6000 prints "6000".
std::string General(double v) {
    if (!std::isfinite(v)) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string Band(const BandTime& b) {
    // An infinite edge prints as nothing, so a band with no finite low edge reads "..30=12.5".
    const std::string low = std::isfinite(b.low) ? General(b.low) : "";
    const std::string high = std::isfinite(b.high) ? General(b.high) : "";
    return low + ".." + high + "=" + Fixed(b.seconds, 1);
}

}  // namespace

std::string Fixed(double value, int decimals) {
    if (!std::isfinite(value)) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string StatisticsCsv(const std::vector<LogStatistics>& logs) {
    std::string out =
        "log,channel,count,min,max,mean,stddev,time_weighted_mean,seconds_in_bands\n";
    for (const LogStatistics& log : logs) {
        for (const ChannelStatistics& c : log.channels) {
            out += std::to_string(ShownLogNumber(log.logNumber)) + "," + c.name + "," + std::to_string(c.count);
            // When count is zero, the five numbers are written as empty fields, whatever they
            // hold.
            for (double v : {c.min, c.max, c.mean, c.stddev, c.timeMean})
                out += "," + (c.count ? General(v) : std::string());
            out += ",";
            // The bands share one field, separated by spaces, because commas divide the fields.
            for (std::size_t i = 0; i < c.bands.size(); ++i) out += (i ? " " : "") + Band(c.bands[i]);
            out += "\n";
        }
    }
    return out;
}

std::string HistogramCsv(const Histogram& h, const std::string& channel) {
    std::string out = channel + "_from," + channel + "_to,samples,seconds\n";
    // edges has one more entry than counts: bin i spans edges[i] to edges[i + 1].
    for (std::size_t i = 0; i < h.counts.size(); ++i)
        out += General(h.edges[i]) + "," + General(h.edges[i + 1]) + "," +
               std::to_string(h.counts[i]) + "," + Fixed(h.seconds[i], 3) + "\n";
    return out;
}

std::string CellsCsv(const CellTable& t) {
    std::string out = t.x + "_from," + t.x + "_to," + t.y + "_from," + t.y + "_to,seconds";
    // The samples and value columns appear only when the table carries a value channel.
    if (!t.value.empty()) out += ",samples," + t.value;
    out += "\n";
    for (std::size_t r = 0; r < t.rows(); ++r) {
        for (std::size_t c = 0; c < t.columns(); ++c) {
            const Cell& cell = t.at(r, c);
            // Unvisited cells are left out entirely, so the rows are sparse.
            if (!cell.visited()) continue;
            out += General(t.xEdges[c]) + "," + General(t.xEdges[c + 1]) + "," +
                   General(t.yEdges[r]) + "," + General(t.yEdges[r + 1]) + "," +
                   Fixed(cell.seconds, 3);
            if (!t.value.empty())
                out += "," + std::to_string(cell.samples) + "," + General(cell.value(t.which));
            out += "\n";
        }
    }
    return out;
}

std::string SamplesCsv(const std::vector<const LogColumns*>& logs,
                       const std::vector<std::string>& columns) {
    std::string out = "log,time";
    for (const std::string& c : columns) out += "," + c;
    out += "\n";
    for (const LogColumns* log : logs) {
        std::vector<const std::vector<float>*> cols;
        // find can return null for a name the log lacks; that column is then empty on every row.
        for (const std::string& c : columns) cols.push_back(log->find(c));
        for (std::size_t i = 0; i < log->size(); ++i) {
            out += std::to_string(ShownLogNumber(log->logNumber)) + "," + Fixed(log->timeMs[i] / 1000.0, 3);
            for (const std::vector<float>* col : cols)
                out += "," + (col && i < col->size() ? General((*col)[i]) : std::string());
            out += "\n";
        }
    }
    return out;
}

}  // namespace dornick::analysis
