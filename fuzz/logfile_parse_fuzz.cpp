// Log files come from anywhere: parse arbitrary bytes and walk what the directory promises.
// Every record a log names must lie in one of that log's own pages, none may be named twice,
// and the end of a log never lies past the data (the export's progress is read from it).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "device/LogRecord.h"
#include "device/RecordCrc.h"
#include "logdata/DecodedSample.h"
#include "logdata/LogFile.h"

using namespace dornick;

namespace {

// Records decoded per input at most: enough for several pages of every log, few enough to
// keep the fuzzer fast on inputs that promise thousands.
constexpr int kMaxDecodes = 512;

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static LogDirectory dir;  // 8192 entries: keep one; a parse clears what the last one filled
    static std::vector<unsigned char> data;
    static std::vector<int32_t> seen;
    const int result = ParseLogBytes(bytes, size, data, dir);
    Check(result == 0 || (data.size() == dir.byteCount && dir.logCount > 0));
    if (result == 0) return 0;

    // Most inputs get their records' CRCs made right, so that mutations of the fields reach
    // the decoding of values and texts; a set last bit leaves them as they came.
    const bool repair = (bytes[size - 1] & 1) == 0;
    seen.clear();
    DecodedSample sample;
    int budget = kMaxDecodes;
    for (uint32_t log = 0; log < dir.logCount && budget > 0; ++log) {
        const LogDirectoryEntry& e = dir.entries[log];
        if (!e.HasRecords()) {
            Check(RecordOffset(dir, static_cast<int>(log), 0) == -1);
            continue;
        }
        int32_t previous = -1;
        for (int32_t r = 0; r < e.recordCount && budget > 0; ++r, --budget) {
            const int32_t at = RecordOffset(dir, static_cast<int>(log), r);
            Check(at > previous && static_cast<uint32_t>(at) < dir.byteCount);
            previous = at;
            // The page the record lies in is one of the log's.
            const size_t page = static_cast<size_t>(at) / dir.pageSize;
            const size_t trailer = (page + 1) * dir.pageSize - kPageTrailerSize;
            Check(ReadBe16(&data[trailer]) == log);
            seen.push_back(at);
            unsigned char* record = &data[static_cast<size_t>(at)];
            const size_t span = LogRecord::SpanOf(record[0]);
            if (repair && span > 0 && static_cast<size_t>(at) + LogRecord::kFullSize <= data.size())
                WriteBe16(record + LogRecord::kRecordCrc, RecordCrc(record, span));
            uint8_t type = 0;
            DecodeLogRecord(data, at, {}, sample, type);
        }
        // Where a walk through the whole log ends: inside the data.
        const int32_t end = RecordOffset(dir, static_cast<int>(log), e.recordCount);
        Check(end == -1 || static_cast<uint32_t>(end) <= dir.byteCount);
    }
    std::sort(seen.begin(), seen.end());
    Check(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
    return 0;
}
