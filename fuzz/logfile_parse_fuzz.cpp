// Log files come from anywhere: parse arbitrary bytes and walk what the directory promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "logdata/DecodedSample.h"
#include "logdata/LogFile.h"

using namespace dornick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static LogDirectory dir;  // 8192 entries: keep one, it is cleared by every parse
    std::vector<unsigned char> data;
    const int result = ParseLogBytes(bytes, size, data, dir);
    if (data.size() != dir.byteCount && result == 1) std::abort();
    if (result == 1 && dir.logCount == 0) std::abort();
    if (result == 0) return 0;

    DecodedSample sample;
    int budget = 4000;  // directory counts can be huge; sample them
    for (uint32_t log = 0; log < dir.logCount && budget > 0; ++log) {
        const LogDirectoryEntry& e = dir.entries[log];
        const int32_t probes[] = {0, 1, e.recordCount - 1, e.recordCount, 0x7FFFFFFF};
        for (int32_t r : probes) {
            uint8_t type = 0;
            DecodeLogRecord(data, RecordOffset(dir, static_cast<int>(log), r), {}, sample, type);
            --budget;
        }
        for (int32_t r = 2; r < e.recordCount && budget > 0; ++r, --budget) {
            uint8_t type = 0;
            DecodeLogRecord(data, RecordOffset(dir, static_cast<int>(log), r), {}, sample, type);
        }
    }
    return 0;
}
