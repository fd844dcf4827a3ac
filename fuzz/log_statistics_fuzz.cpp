// The statistics of a log are taken two ways: tallied from the records' fields as they are read,
// or summed over the decoded columns afterwards. On any file, with any field values, both must
// count the same samples, find the same range and come to the same means and band times.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/LogColumns.h"
#include "analysis/Statistics.h"
#include "device/LogRecord.h"
#include "device/RecordCrc.h"
#include "logdata/LogFile.h"

using namespace dornick;
using namespace dornick::analysis;

namespace {

// Records read per input at most, over all logs.
constexpr int kMaxRecords = 4096;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckClose(double a, double b, double scale) {
    Check(std::fabs(a - b) <= 1e-6 * std::max(1.0, scale));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    LoadedLogFile file;
    if (ParseLogBytes(bytes, size, file.data, file.directory) == 0) return 0;
    int budget = kMaxRecords;
    for (uint32_t n = 0; n < file.directory.logCount; ++n) {
        const LogDirectoryEntry& e = file.directory.entries[n];
        if (e.pageCount == 0 || !e.HasRecords() || budget < e.recordCount) continue;
        budget -= e.recordCount;
        file.logs.push_back(static_cast<int>(n));
        // Most records get their CRCs made right, so that their fields are read; a set last
        // bit of the input leaves them as they came.
        if (bytes[size - 1] & 1) continue;
        for (int32_t r = 0; r < e.recordCount; ++r) {
            const int32_t at = RecordOffset(file.directory, static_cast<int>(n), r);
            if (at < 0 || static_cast<std::size_t>(at) + LogRecord::kFullSize > file.data.size()) continue;
            unsigned char* record = &file.data[static_cast<std::size_t>(at)];
            const std::size_t span = LogRecord::SpanOf(record[0]);
            if (span > 0) WriteBe16(record + LogRecord::kRecordCrc, RecordCrc(record, span));
        }
    }
    ColumnMask every;
    every.set();
    std::vector<LogColumns> logs = DecodeLogs(file, file.logs, every, true);
    for (LogColumns& log : logs) {
        Check(log.tally != nullptr || log.records == 0 || log.size() == 0);
        if (!log.tally) continue;
        const LogStatistics tallied = ComputeStatistics(log);
        log.tally = nullptr;
        const LogStatistics summed = ComputeStatistics(log);
        Check(tallied.validRecords == summed.validRecords);
        Check(tallied.startMs == summed.startMs && tallied.endMs == summed.endMs);
        CheckClose(tallied.seconds, summed.seconds, summed.seconds);
        Check(tallied.errors.size() == summed.errors.size());
        Check(tallied.channels.size() == summed.channels.size());
        for (std::size_t c = 0; c < tallied.channels.size(); ++c) {
            const ChannelStatistics& a = tallied.channels[c];
            const ChannelStatistics& b = summed.channels[c];
            Check(a.name == b.name && a.count == b.count && a.min == b.min && a.max == b.max);
            const double range = std::max(std::fabs(b.min), std::fabs(b.max));
            CheckClose(a.mean, b.mean, range);
            CheckClose(a.stddev, b.stddev, range);
            CheckClose(a.timeMean, b.timeMean, range);
            Check(a.bands.size() == b.bands.size());
            for (std::size_t k = 0; k < a.bands.size(); ++k)
                CheckClose(a.bands[k].seconds, b.bands[k].seconds, summed.seconds);
        }
    }
    return 0;
}
