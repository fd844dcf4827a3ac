#pragma once
// What a log says at a glance: per channel the count, range, mean, spread, the mean over time
// and the time spent in the channel's bands; the ECU error codes seen, with first and last time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/LogColumns.h"

namespace dornick::analysis {

struct BandTime {
    double low;   // -infinity for the first band
    double high;  // +infinity for the last
    double seconds;
};

struct ChannelStatistics {
    std::string name;
    std::size_t count = 0;  // values there (a derived channel's NaN left out)
    double min = 0, max = 0, mean = 0;
    double stddev = 0;  // population standard deviation
    double timeMean = 0;  // weighted by the time each sample stands for
    std::vector<BandTime> bands;
};

struct ErrorCodeSeen {
    int code = 0;  // 0-15
    std::size_t samples = 0;
    uint32_t firstMs = 0, lastMs = 0;
};

struct LogStatistics {
    int logNumber = -1;
    int records = 0;  // as the pages count them
    std::size_t validRecords = 0;
    bool full = false;
    uint32_t startMs = 0, endMs = 0;  // first and last valid record
    double seconds = 0;
    std::string ecuTypeText, firmwareText;
    std::vector<ChannelStatistics> channels;
    std::vector<ErrorCodeSeen> errors;
};

// A channel's statistics from its sums.
ChannelStatistics SummariseSums(const std::string& name, const ChannelSums& sums,
                                const std::vector<double>& bandEdges);

// A channel's statistics from its values, the weights of its samples and the band edges.
ChannelStatistics SummariseChannel(const std::string& name, const std::vector<float>& values,
                                   const std::vector<float>& weights,
                                   const std::vector<double>& bandEdges);

// Band edges for a channel without its own: four bands over the values' range, at round numbers.
std::vector<double> DefaultBandEdges(const std::vector<float>& values);

// Every decoded channel the log carries (a short log has no full-record channels), then the
// derived ones, and the error codes.
LogStatistics ComputeStatistics(const LogColumns& log);

}  // namespace dornick::analysis
