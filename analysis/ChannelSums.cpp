/*
 * Accumulates one channel's count, range and sums about a shift (plain, squared and
 * time-weighted), together with the seconds spent in each band. Merge combines two accumulators
 * that were taken about different shifts.
 */
#include "analysis/ChannelSums.h"

#include <algorithm>
#include <cmath>

namespace dornick::analysis {

void ChannelSums::add(float v, float weight, const std::vector<double>& bandEdges) {
    // A non-finite value adds no count, no time and no band seconds.
    if (!std::isfinite(v)) return;
    if (count == 0) {
        // The first finite value becomes the shift, so later deviations stay small.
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

void ChannelSums::merge(const ChannelSums& other) {
    if (other.count == 0) return;
    if (count == 0) {
        *this = other;
        return;
    }
    // The other's deviations about this shift are theirs plus the difference of the shifts.
    const double delta = other.shift - shift;
    const double n = static_cast<double>(other.count);
    count += other.count;
    lo = std::min(lo, other.lo);
    hi = std::max(hi, other.hi);
    // Each of the other's deviations d becomes d + delta, and summing (d + delta)² gives the three
    // terms. With shifts of 5990 here and 6000 there, delta is 10.
    squares += other.squares + 2.0 * delta * other.sum + n * delta * delta;
    sum += other.sum + n * delta;
    weighted += other.weighted + delta * other.weightSum;
    weightSum += other.weightSum;
    for (std::size_t b = 0; b < bandSeconds.size() && b < other.bandSeconds.size(); ++b)
        bandSeconds[b] += other.bandSeconds[b];
}

}  // namespace dornick::analysis
