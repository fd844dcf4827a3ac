#pragma once
// Running sums for a channel's statistics.
#include <cstddef>
#include <vector>

namespace dornick::analysis {

// One channel. Sums are taken about a value near the channel's own (`shift`: the first, or
// their mean), so that a channel of large values with a small spread (an RPM held near 6000)
// keeps its digits.
struct ChannelSums {
    std::size_t count = 0;  // finite values
    float lo = 0, hi = 0;
    double shift = 0, sum = 0, squares = 0, weighted = 0, weightSum = 0;
    std::vector<double> bandSeconds;  // one per band: edges + 1

    explicit ChannelSums(std::size_t bandEdges = 0) : bandSeconds(bandEdges + 1, 0.0) {}
    // Bands are few: the first whose upper edge is above the value.
    void add(float v, float weight, const std::vector<double>& bandEdges);
    // Takes in the sums of other samples of the channel, whatever their shift.
    void merge(const ChannelSums& other);
};

}  // namespace dornick::analysis
