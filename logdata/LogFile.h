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
    uint32_t startTime = 0;    // ms; 0 for a log without records
    uint32_t endTime = 0;      // ms; 0 for a log without records
    uint32_t pageCount = 0;    // the log's pages, empty ones included
    // The log's pages that hold records: LogDirectory::recordPages from this index on.
    uint32_t firstRecordPage = 0;
    uint32_t recordPageCount = 0;

    bool HasRecords() const { return recordPageCount > 0; }
};

// A page of a log that holds records: where it lies and which of the log's records it holds.
struct LogRecordPage {
    uint32_t page = 0;         // index of the page in the file
    uint32_t firstRecord = 0;  // the log's index of the page's first record
    uint16_t count = 0;        // records in the page
    uint16_t recordSize = 0;
};

struct LogDirectory {
    uint16_t pageSize = 0;
    uint32_t byteCount = 0;
    // The highest log number read + 1; 0 when the file was rejected. Entries from here on are
    // all zero.
    uint32_t logCount = 0;
    std::vector<LogDirectoryEntry> entries = std::vector<LogDirectoryEntry>(kMaxLogs);
    // Every page holding records, grouped by log, in file order within a log.
    std::vector<LogRecordPage> recordPages;

    // Empties the directory; only the entries a parse filled are written.
    void Clear();
};

// Reads a log file into `data` (all whole pages, header excluded) and builds `directory`.
// Returns 1 when at least one log was read, 0 when the file is rejected (unreadable, page size
// other than 264 or 528, no complete page of a log).
//
// A page belongs to the log its trailer names only when the trailer can be true: a log number
// below 8192, a record size of one of the two kinds, and records that lie within the bytes
// used, within the data area. Any other page stays in `data` (page indexes keep counting) but
// belongs to no log: its records are read as nobody's, never as another page's. A log's pages
// need not follow one another: a log whose number comes back after another log's pages, or
// after a page that belongs to none, goes on where it stopped, so every record of it is kept.
int ParseLogFile(const std::string& path, std::vector<unsigned char>& data,
                 LogDirectory& directory);

// The same from file bytes held in memory (header included).
int ParseLogBytes(const unsigned char* bytes, std::size_t size, std::vector<unsigned char>& data,
                  LogDirectory& directory);

// Builds `directory` from pages already in `data`, pageSize given: what both
// readers do once the pages are in place. Same result convention.
int ParseLogPages(uint16_t pageSize, const std::vector<unsigned char>& data,
                  LogDirectory& directory);

// Offset of record r (from 0) of a log in the data array: always inside one of the log's own
// pages. r equal to the number of the log's records gives the offset just past its last record
// (where a walk through the log stands at its end). -1 for any other r, a log without records,
// or an offset that does not fit in 32 bits (DecodeLogRecord rejects it).
int32_t RecordOffset(const LogDirectory& directory, int logNumber, int32_t r);

}  // namespace dornick
