#pragma once
// Running sums for a channel's statistics: one channel's over its column, or every decoded
// channel's at once, a record at a time, while a log is decoded (no second pass over the
// columns then, and the sums of the channels side by side vectorise).
#include <array>
#include <cstddef>
#include <vector>

#include "logdata/Channels.h"

namespace dornick::analysis {

// One channel. Sums are taken about the first value (`shift`), so that a channel of large
// values with a small spread (an RPM held near 6000) keeps its digits.
struct ChannelSums {
    std::size_t count = 0;  // finite values
    float lo = 0, hi = 0;
    double shift = 0, sum = 0, squares = 0, weighted = 0, weightSum = 0;
    std::vector<double> bandSeconds;  // one per band: edges + 1

    explicit ChannelSums(std::size_t bandEdges = 0) : bandSeconds(bandEdges + 1, 0.0) {}
    // Bands are few: the first whose upper edge is above the value.
    void add(float v, float weight, const std::vector<double>& bandEdges);
};

// Every decoded channel (ChannelIndex 1 to kChannelCount - 1), a record at a time; the bands
// are those of the channel catalogue.
class RecordSums {
public:
    static constexpr std::size_t kLanes = kChannelCount - 1;
    static constexpr std::size_t kMaxBandEdges = 7;

    RecordSums();
    // A record's values by ChannelIndex, and the seconds the record stands for.
    void add(const std::array<float, kChannelCount>& values, float weight);
    std::size_t records() const { return count_; }
    // The channel's sums; false when one of its values was not finite (they are then
    // summed from its column instead).
    bool channel(int index, ChannelSums& out) const;

private:
    std::size_t count_ = 0;
    double weightSum_ = 0;
    std::array<double, kLanes> shift_{}, sum_{}, squares_{}, weighted_{};
    std::array<float, kLanes> lo_{}, hi_{};
    // Per band edge, per channel: the least float at or above the edge (a value is in the band
    // above an edge when it is at or above it); +infinity past a channel's last edge.
    std::array<std::array<float, kLanes>, kMaxBandEdges> edges_{};
    std::array<std::array<double, kMaxBandEdges + 1>, kLanes> bandSeconds_{};
    std::array<std::size_t, kLanes> bandCount_{};  // edges per channel
    std::array<bool, kLanes> summed_{};
};

}  // namespace dornick::analysis
