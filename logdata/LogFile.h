#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/LogPage.h"

namespace dornick {

struct LogDirectoryEntry {
    // Page indexes from the file's first page: a long live log runs past 65535 pages.
    uint32_t firstPage = 0;
    uint32_t lastPage = 0;
    uint16_t recordSize = 0;
    uint16_t bytesPerPage = 0;
    uint16_t recordCount = 0;  // kept in 16 bits
    uint32_t startTime = 0;    // ms
    uint32_t endTime = 0;      // ms
};

struct LogDirectory {
    uint16_t pageSize = 0;
    uint32_t byteCount = 0;
    uint32_t logCount = 0;  // last log's number + 1; 0 when the file was rejected
    std::vector<LogDirectoryEntry> entries = std::vector<LogDirectoryEntry>(kMaxLogs);

    void Clear();
};

// Reads a log file into `data` (all whole pages, header excluded) and builds
// `directory`. Returns 1 when at least one log was read, 0 when the file is
// rejected (unreadable, page size other than 264 or 528, no complete page of
// a log). Pages whose log number is above 8191 stay in `data` (page indexes
// keep counting) but belong to no log; such a page ends the log before it, so
// that log's number seen again starts its entry afresh.
int ParseLogFile(const std::string& path, std::vector<unsigned char>& data,
                 LogDirectory& directory);

// The same from file bytes held in memory (header included).
int ParseLogBytes(const unsigned char* bytes, std::size_t size, std::vector<unsigned char>& data,
                  LogDirectory& directory);

// Builds `directory` from pages already in `data`, pageSize given: what both
// readers do once the pages are in place. Same result convention.
int ParseLogPages(uint16_t pageSize, const std::vector<unsigned char>& data,
                  LogDirectory& directory);

// Offset of record r (from 0) of a log in the data array. 0 when the log's
// bytes-per-page is 0; -1 when the log number or r is out of range or the
// offset does not fit in 32 bits (DecodeLogRecord rejects it).
int32_t RecordOffset(const LogDirectory& directory, int logNumber, int32_t r);

}  // namespace dornick
