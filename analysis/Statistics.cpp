#include "analysis/Statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "analysis/ChannelCatalogue.h"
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

ChannelStatistics SummariseChannel(const std::string& name, const std::vector<float>& values,
                                   const std::vector<float>& weights,
                                   const std::vector<double>& bandEdges) {
    ChannelStatistics s;
    s.name = name;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double low = -kInf;
    for (double edge : bandEdges) {
        s.bands.push_back({low, edge, 0.0});
        low = edge;
    }
    s.bands.push_back({low, kInf, 0.0});

    // Sums about the first value, so that a channel of large values with a small spread (an
    // RPM held near 6000) keeps its digits.
    double shift = 0, sum = 0, squares = 0, weighted = 0, weightSum = 0;
    float lo = 0, hi = 0;
    std::size_t count = 0;
    const std::size_t n = std::min(values.size(), weights.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float v = values[i];
        if (!std::isfinite(v)) continue;
        if (count == 0) {
            shift = v;
            lo = hi = v;
        }
        ++count;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        const double d = v - shift;
        sum += d;
        squares += d * d;
        const double w = weights[i];
        weighted += w * d;
        weightSum += w;
        // Bands are few: the first whose upper edge is above the value.
        std::size_t b = 0;
        while (b < bandEdges.size() && v >= bandEdges[b]) ++b;
        s.bands[b].seconds += w;
    }
    s.count = count;
    if (count == 0) return s;
    s.min = lo;
    s.max = hi;
    const double mean = sum / static_cast<double>(count);
    s.mean = shift + mean;
    s.stddev = std::sqrt(std::max(0.0, squares / static_cast<double>(count) - mean * mean));
    s.timeMean = weightSum > 0 ? shift + weighted / weightSum : s.mean;
    return s;
}

LogStatistics ComputeStatistics(const LogColumns& log) {
    LogStatistics st;
    st.logNumber = log.logNumber;
    st.records = log.records;
    st.validRecords = log.size();
    st.full = log.full();
    st.ecuTypeText = log.ecuTypeText;
    st.firmwareText = log.firmwareText;
    if (!log.timeMs.empty()) {
        st.startMs = log.timeMs.front();
        st.endMs = log.timeMs.back();
    }
    st.seconds = log.seconds();
    for (const ChannelInfo& c : DecodedChannels())
        if (const std::vector<float>* v = log.find(c.name))
            st.channels.push_back(SummariseChannel(c.name, *v, log.weight, c.bandEdges));
    for (const auto& [name, values] : log.derived)
        st.channels.push_back(SummariseChannel(name, values, log.weight, DefaultBandEdges(values)));

    // Error codes are rare: one pass, looking closer only at samples that carry one.
    std::array<ErrorCodeSeen, 16> seen{};
    for (std::size_t i = 0; i < log.errorCodes.size() && i < log.timeMs.size(); ++i) {
        const uint16_t codes = log.errorCodes[i];
        if (codes == 0) continue;
        for (int code = 0; code < 16; ++code) {
            if (!(codes & (0x8000u >> code))) continue;
            ErrorCodeSeen& e = seen[static_cast<std::size_t>(code)];
            if (e.samples++ == 0) e.firstMs = log.timeMs[i];
            e.lastMs = log.timeMs[i];
        }
    }
    for (int code = 0; code < 16; ++code) {
        ErrorCodeSeen e = seen[static_cast<std::size_t>(code)];
        e.code = code;
        if (e.samples > 0) st.errors.push_back(e);
    }
    return st;
}

}  // namespace dornick::analysis
