#include "analysis/ChannelSums.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/ChannelCatalogue.h"

namespace dornick::analysis {

void ChannelSums::add(float v, float weight, const std::vector<double>& bandEdges) {
    if (!std::isfinite(v)) return;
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
    const double w = weight;
    weighted += w * d;
    weightSum += w;
    std::size_t b = 0;
    while (b < bandEdges.size() && v >= bandEdges[b]) ++b;
    bandSeconds[b] += w;
}

namespace {

// The least float that is at or above `edge`: a float is at or above it exactly when it is at
// or above this one.
float FloatEdge(double edge) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float f = static_cast<float>(edge);
    if (static_cast<double>(f) < edge) return std::nextafter(f, kInf);
    while (static_cast<double>(std::nextafter(f, -kInf)) >= edge) f = std::nextafter(f, -kInf);
    return f;
}

}  // namespace

RecordSums::RecordSums() {
    for (auto& row : edges_) row.fill(std::numeric_limits<float>::infinity());
    for (const ChannelInfo& c : DecodedChannels()) {
        const std::size_t lane = static_cast<std::size_t>(c.index) - 1;
        // More edges than the table holds: that channel is summed from its column.
        if (c.bandEdges.size() > kMaxBandEdges) continue;
        summed_[lane] = true;
        bandCount_[lane] = c.bandEdges.size();
        for (std::size_t k = 0; k < bandCount_[lane]; ++k) edges_[k][lane] = FloatEdge(c.bandEdges[k]);
    }
}

void RecordSums::add(const std::array<float, kChannelCount>& values, float weight) {
    // A copy of its own, that the compiler knows none of the sums below overlaps.
    std::array<float, kLanes> v;
    std::copy(values.begin() + 1, values.end(), v.begin());
    if (count_ == 0) {
        for (std::size_t c = 0; c < kLanes; ++c) {
            shift_[c] = v[c];
            lo_[c] = hi_[c] = v[c];
        }
    }
    ++count_;
    const double w = weight;
    weightSum_ += w;
    // Lane by lane, each channel's sums in record order as ChannelSums::add takes them; a value
    // that is not finite turns its channel's sums non-finite, which channel() reports. Loops of
    // one type each, so that the compiler takes several channels per instruction.
    for (std::size_t c = 0; c < kLanes; ++c) lo_[c] = std::min(lo_[c], v[c]);
    for (std::size_t c = 0; c < kLanes; ++c) hi_[c] = std::max(hi_[c], v[c]);
    std::array<double, kLanes> d;
    for (std::size_t c = 0; c < kLanes; ++c) d[c] = v[c];
    for (std::size_t c = 0; c < kLanes; ++c) {
        d[c] -= shift_[c];
        sum_[c] += d[c];
        squares_[c] += d[c] * d[c];
        weighted_[c] += w * d[c];
    }
    std::array<int, kLanes> band;
    for (std::size_t c = 0; c < kLanes; ++c) {
        int b = 0;
        for (std::size_t k = 0; k < kMaxBandEdges; ++k) b += v[c] >= edges_[k][c] ? 1 : 0;
        band[c] = b;
    }
    for (std::size_t c = 0; c < kLanes; ++c) bandSeconds_[c][static_cast<std::size_t>(band[c])] += w;
}

bool RecordSums::channel(int index, ChannelSums& out) const {
    const std::size_t c = static_cast<std::size_t>(index) - 1;
    if (index < 1 || c >= kLanes || !summed_[c]) return false;
    if (!std::isfinite(sum_[c]) || !std::isfinite(squares_[c]) || !std::isfinite(weighted_[c]))
        return false;
    out.count = count_;
    out.lo = lo_[c];
    out.hi = hi_[c];
    out.shift = shift_[c];
    out.sum = sum_[c];
    out.squares = squares_[c];
    out.weighted = weighted_[c];
    out.weightSum = weightSum_;
    out.bandSeconds.assign(bandSeconds_[c].begin(), bandSeconds_[c].begin() + bandCount_[c] + 1);
    return true;
}

}  // namespace dornick::analysis
