#pragma once
// What a .ltl log file holds, log by log, for `dornick log-info`.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dornick::cli {

struct LogSummary {
    int number = 0;  // the log number in the file's pages and in the CSV export, from 0
    uint16_t recordSize = 0;
    int records = 0;       // as the pages count them
    int validRecords = 0;  // of those, the ones that decode (size, kind and CRC right)
    int pages = 0;
    // The first and the last record's time; none for a log without records.
    std::optional<uint32_t> startMs;
    std::optional<uint32_t> endMs;
    // From the log's first valid record.
    std::optional<uint8_t> ecuType;
    std::string ecuTypeText;
    std::string firmwareText;
};

struct LogFileSummary {
    uint16_t pageSize = 0;
    uint32_t pageBytes = 0;
    std::vector<LogSummary> logs;
};

// False when the file is not a log file the library can read (unreadable, another page size,
// no complete page).
bool SummariseLogFile(const std::string& path, LogFileSummary& summary);

// "short" (34-byte records), "full" (55-byte records), or "unknown".
const char* RecordKindName(uint16_t recordSize);

}  // namespace dornick::cli
