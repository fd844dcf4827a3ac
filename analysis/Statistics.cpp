/*
 * Builds a log's statistics: per channel the count, range, mean, population spread, time-weighted
 * mean and seconds per band, plus the error codes seen. ComputeStatistics uses the running sums
 * gathered while the log was read when the log carries them, and otherwise makes a second pass
 * over the stored columns. Derived channels are always summarised from their columns, with
 * round-number bands of their own. Every channel path ends in SummariseSums.
 */
#include "analysis/Statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "analysis/ChannelCatalogue.h"
#include "analysis/ChannelSums.h"
#include "analysis/NiceScale.h"

namespace dornick::analysis {

std::vector<double> DefaultBandEdges(const std::vector<float>& values) {
    double low = 0, high = 0;
    if (!FiniteRange(values.data(), values.size(), low, high) || high <= low) return {};
    std::vector<double> edges = EdgesCovering(low, high, NiceStep(high - low, 4));
    // The outer edges bound nothing: the first and last bands are open.
    if (edges.size() > 2) edges = std::vector<double>(edges.begin() + 1, edges.end() - 1);
    return edges;
}

ChannelStatistics SummariseSums(const std::string& name, const ChannelSums& sums,
                                const std::vector<double>& bandEdges) {
    ChannelStatistics s;
    s.name = name;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double low = -kInf;
    // n edges make n + 1 bands: each edge closes one band and opens the next. The first band
    // starts at -infinity, and the last, pushed after the loop, runs to +infinity.
    for (std::size_t b = 0; b < bandEdges.size(); ++b) {
        s.bands.push_back({low, bandEdges[b], sums.bandSeconds[b]});
        low = bandEdges[b];
    }
    s.bands.push_back({low, kInf, sums.bandSeconds[bandEdges.size()]});
    s.count = sums.count;
    if (sums.count == 0) return s;
    const double count = static_cast<double>(sums.count);
    s.min = sums.lo;
    s.max = sums.hi;
    // The sums are kept relative to shift, so the shift is added back only to the mean. The
    // variance is the mean square minus the squared mean of the shifted values, clamped at zero so
    // that rounding cannot hand sqrt a negative number.
    const double mean = sums.sum / count;
    s.mean = sums.shift + mean;
    s.stddev = std::sqrt(std::max(0.0, sums.squares / count - mean * mean));
    // With no weight at all, the time mean falls back to the plain mean.
    s.timeMean = sums.weightSum > 0 ? sums.shift + sums.weighted / sums.weightSum : s.mean;
    return s;
}

ChannelStatistics SummariseChannel(const std::string& name, const std::vector<float>& values,
                                   const std::vector<float>& weights,
                                   const std::vector<double>& bandEdges) {
    ChannelSums sums(bandEdges.size());
    const std::size_t n = std::min(values.size(), weights.size());
    for (std::size_t i = 0; i < n; ++i) sums.add(values[i], weights[i], bandEdges);
    return SummariseSums(name, sums, bandEdges);
}

namespace {

void AddErrors(const std::array<CodeSeen, 16>& seen, LogStatistics& st) {
    for (int code = 0; code < 16; ++code) {
        const CodeSeen& c = seen[static_cast<std::size_t>(code)];
        if (c.samples > 0) st.errors.push_back({code, c.samples, c.firstMs, c.lastMs});
    }
}

// From the sums taken as the log was read.
void FromTally(const LogSums& tally, LogStatistics& st) {
    st.validRecords = tally.records;
    st.startMs = tally.firstMs;
    st.endMs = tally.lastMs;
    st.seconds = static_cast<double>(tally.milliseconds) / 1000.0;
    for (const ChannelInfo& c : DecodedChannels())
        if (const std::optional<ChannelSums>& sums = tally.channels[static_cast<std::size_t>(c.index)])
            st.channels.push_back(SummariseSums(c.name, *sums, c.bandEdges));
    AddErrors(tally.codes, st);
}

// From the columns, a second pass.
void FromColumns(const LogColumns& log, LogStatistics& st) {
    st.validRecords = log.size();
    if (!log.timeMs.empty()) {
        st.startMs = log.timeMs.front();
        st.endMs = log.timeMs.back();
    }
    st.seconds = log.seconds();
    for (const ChannelInfo& c : DecodedChannels())
        if (const std::vector<float>* v = log.find(c.name))
            st.channels.push_back(SummariseChannel(c.name, *v, log.weight, c.bandEdges));
    std::array<CodeSeen, 16> seen{};
    // Only records that have both an error code and a time are read.
    for (std::size_t i = 0; i < log.errorCodes.size() && i < log.timeMs.size(); ++i)
        NoteErrorCodes(log.errorCodes[i], log.timeMs[i], seen);
    AddErrors(seen, st);
}

}  // namespace

LogStatistics ComputeStatistics(const LogColumns& log) {
    LogStatistics st;
    st.logNumber = log.logNumber;
    st.records = log.records;
    st.full = log.full();
    st.ecuTypeText = log.ecuTypeText;
    st.firmwareText = log.firmwareText;
    if (log.tally) FromTally(*log.tally, st);
    else FromColumns(log, st);
    for (const auto& [name, values] : log.derived)
        st.channels.push_back(SummariseChannel(name, values, log.weight, DefaultBandEdges(values)));
    return st;
}

}  // namespace dornick::analysis
