#pragma once
// A log file read as the playback window reads it, and one log of it decoded into columns:
// one pass over the records, then one array per channel asked for. Every view works on these.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/FieldTally.h"
#include "logdata/Channels.h"
#include "logdata/LogFile.h"

namespace dornick::analysis {

struct LoadedLogFile {
    std::string path;
    std::vector<unsigned char> data;
    LogDirectory directory;
    // The log numbers that have pages in the file, in order (a log of empty pages included).
    std::vector<int> logs;
};

// The words the log readers use for a file they cannot read.
inline constexpr const char* kLogFileRejected = "Log File Corrupt or Invalid Type.";

// Reads `path` with the loader the playback window uses, so that a damaged file is read as far
// as it is there. False when it is rejected (unreadable, another page size, no whole page).
bool LoadLogFile(const std::string& path, LoadedLogFile& file);

// Which columns to decode, by ChannelIndex; bit 0 (no channel) asks for the time column.
using ColumnMask = std::bitset<kChannelCount>;
inline constexpr int kTimeColumn = kChannelNone;
inline constexpr const char* kTimeColumnName = "time";

// Longest interval one sample stands for; a longer one is a pause in the logging.
inline constexpr uint32_t kMaxSampleIntervalMs = 2000;

struct LogColumns {
    int logNumber = -1;
    uint16_t recordSize = 0;  // 34 short, 55 full
    int records = 0;          // as the pages count them; the columns hold the valid ones
    std::vector<uint32_t> timeMs;  // sample time of every valid record
    // Seconds each valid record stands for: the time until the next one; across a pause, and
    // for the last record, the interval before it.
    std::vector<float> weight;
    // By ChannelIndex, only those asked for; [kTimeColumn] holds the sample time in seconds.
    std::array<std::vector<float>, kChannelCount> decoded;
    std::vector<uint16_t> errorCodes;  // full records only: bit 15 - k is error code k
    // Derived channels, in the order they were defined.
    std::vector<std::pair<std::string, std::vector<float>>> derived;
    std::string ecuTypeText;  // of the first valid record
    std::string firmwareText;
    // The sums of every channel taken as the records were read, when the statistics were asked
    // for: then they need no columns and no second pass. Null otherwise.
    std::shared_ptr<const LogSums> tally;

    // Valid records in the columns (none when only the statistics' sums were taken).
    std::size_t size() const { return timeMs.size(); }
    bool full() const { return recordSize == 55; }
    double seconds() const;  // the time the log's valid records stand for
    // A column by name ("rpm", "lean_ve", "time", a derived channel); null when it was not
    // decoded, or is a full-record channel of a short log.
    const std::vector<float>* find(std::string_view name) const;
};

using Progress = std::function<void(std::size_t done, std::size_t total)>;

// Decodes logs `logNumbers` of `file`: every record of each log the pages count, those that
// fail their checks left out. The columns are reserved together (in large pages where the
// system allows); with no column asked for, none is kept, the sample times and weights
// included. `tally` takes every channel's sums for the statistics as well. Progress goes over
// all the logs, by records.
std::vector<LogColumns> DecodeLogs(const LoadedLogFile& file, const std::vector<int>& logNumbers,
                                   const ColumnMask& columns, bool tally,
                                   const Progress& progress = {});

}  // namespace dornick::analysis
