#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dornick {

// .ltl log file: a 2-byte big-endian page size (264 or 528) and whole pages.
// Each page ends with a 16-byte trailer of eight big-endian words.
inline constexpr std::size_t kLogFileHeaderSize = 2;
inline constexpr std::size_t kPageTrailerSize = 16;
inline constexpr uint16_t kSmallPageSize = 264;
inline constexpr uint16_t kLargePageSize = 528;
inline constexpr uint16_t kLastPageMarker = 0xFFFF;
inline constexpr uint32_t kMaxLogs = 8192;  // log numbers 0-8191

// Trailer word offsets from the page's end (page offset = pageSize - value).
struct PageTrailer {
    static constexpr std::size_t kLogNumber = 16;    // W0
    static constexpr std::size_t kBytesUsed = 14;    // W1
    static constexpr std::size_t kRecordSize = 12;   // W2
    static constexpr std::size_t kRecordCount = 10;  // W3
    static constexpr std::size_t kReserved4 = 8;     // W4, 0
    static constexpr std::size_t kEndMarker = 6;     // W5, 0xFFFF on a log's last page
    static constexpr std::size_t kSequence = 4;      // W6, page sequence number
    static constexpr std::size_t kReserved7 = 2;     // W7, 0
};

struct LogDirectoryEntry {
    uint16_t firstPage = 0;
    uint16_t lastPage = 0;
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
