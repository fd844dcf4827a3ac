/*
 * Computes channel ranges and histograms over the decoded columns of several logs. ChannelRange
 * merges the range FiniteRange reports for each log's column, ShadedRange spans the shading of a
 * cell table, and MakeHistogram sets bin edges and then counts each finite sample and its seconds
 * into a bin.
 */
#include <algorithm>
#include <cmath>

#include "analysis/NiceScale.h"
#include "analysis/Views.h"

namespace dornick::analysis {

bool ChannelRange(const std::vector<const LogColumns*>& logs, const std::string& channel,
                  double& low, double& high, std::size_t* values) {
    // Low and high are written only once a log yields a range. Logs without the column, or whose
    // FiniteRange fails, are skipped, and `values` counts every entry of the columns that did
    // contribute.
    bool any = false;
    if (values) *values = 0;
    for (const LogColumns* log : logs) {
        const std::vector<float>* v = log->find(channel);
        double lo = 0, hi = 0;
        if (!v || !FiniteRange(v->data(), v->size(), lo, hi)) continue;
        low = any ? std::min(low, lo) : lo;
        high = any ? std::max(high, hi) : hi;
        any = true;
        if (values) *values += v->size();
    }
    return any;
}

bool ShadedRange(const CellTable& t, bool difference, double& low, double& high) {
    const bool byValue = !t.value.empty();
    bool any = false;
    for (const Cell& c : t.cells) {
        // With a value channel, cells whose value had no finite sample are left out; without one,
        // the shading is the seconds spent.
        if (!c.visited() || (byValue && c.samples == 0)) continue;
        const double v = byValue ? c.value(t.which) : c.seconds;
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
    if (any && difference) {
        // A difference is shaded symmetrically so that zero sits in the middle: low -3 and high 5
        // give -5 to 5. The 1e-9 floor keeps the span open when every difference is zero.
        high = std::max({std::abs(low), std::abs(high), 1e-9});
        low = -high;
    }
    return any;
}

Histogram MakeHistogram(const std::vector<const LogColumns*>& logs, const std::string& channel,
                        int bins, bool integral) {
    Histogram h;
    double low = 0, high = 0;
    std::size_t n = 0;
    if (!ChannelRange(logs, channel, low, high, &n)) return h;

    if (bins > 0) {
        // As many bins as asked, over the values' range exactly.
        const double width = high > low ? (high - low) / bins : 1.0;
        for (int i = 0; i <= bins; ++i) h.edges.push_back(low + i * width);
        if (high <= low) h.edges.back() = low + bins;
    } else {
        // Sturges' rule sets the target bin count: 1000 values give ceil(log2 1000) + 1 = 11,
        // which is then clamped to 5..60.
        const int sturges = static_cast<int>(std::ceil(std::log2(static_cast<double>(n)))) + 1;
        double step = NiceStep(high - low, std::clamp(sturges, 5, 60));
        if (integral) step = std::max(1.0, std::round(step));
        h.edges = EdgesCovering(low, high, step);
        // Whole numbers one to a bin sit in the middle of their bins.
        if (integral && step == 1.0) {
            h.edges.clear();
            // For values 3 to 6 this gives edges 2.5, 3.5, 4.5, 5.5 and 6.5: four bins, each
            // centred on one whole number.
            for (double v = low - 0.5; v < high + 1; v += 1) h.edges.push_back(v);
        }
    }
    const std::size_t count = h.edges.size() - 1;
    h.counts.assign(count, 0);
    h.seconds.assign(count, 0.0);
    const double first = h.edges.front(), last = h.edges.back();
    const double width = (last - first) / static_cast<double>(count);
    for (const LogColumns* log : logs) {
        const std::vector<float>* v = log->find(channel);
        if (!v) continue;
        for (std::size_t i = 0; i < v->size(); ++i) {
            const float x = (*v)[i];
            if (!std::isfinite(x)) continue;
            // The first guess assumes evenly spaced edges. The clamp puts any value beyond the
            // ends into the first or last bin.
            auto b = static_cast<long>((x - first) / width);
            b = std::clamp(b, 0L, static_cast<long>(count) - 1);
            // Edges at round numbers may sit a rounding step off the division's idea of them.
            while (b > 0 && x < h.edges[static_cast<std::size_t>(b)]) --b;
            while (b + 1 < static_cast<long>(count) && x >= h.edges[static_cast<std::size_t>(b) + 1]) ++b;
            ++h.counts[static_cast<std::size_t>(b)];
            // A sample without a weight entry is counted but adds no seconds.
            h.seconds[static_cast<std::size_t>(b)] += i < log->weight.size() ? log->weight[i] : 0.0f;
            ++h.total;
        }
    }
    return h;
}

}  // namespace dornick::analysis
