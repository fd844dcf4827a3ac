#pragma once
// The page a live log is filled into, with the counters its trailer carries: the records in
// arrival order from offset 0, 0xFF after them up to the data area's end, then eight big-endian
// words (log number, bytes used, record size, record count, 0, end marker, page sequence, 0).
// Pages are 528 bytes in the layout of the Live Tuner's own log pages, so that a live log
// reads like a downloaded one. Every record of a log has the log's size; a record of the other kind
// begins the next log, as does the record after a log's last (kMaxLogRecords).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/LogPage.h"

namespace dornick {

class LogPageWriter {
public:
    static constexpr uint16_t kPageSize = kLargePageSize;
    static constexpr size_t kDataAreaSize = kPageSize - kPageTrailerSize;
    // The file's first two bytes: the page size, most significant byte first.
    static constexpr unsigned char kFileHeader[kLogFileHeaderSize] = {kPageSize >> 8,
                                                                      kPageSize & 0xFF};

    // A new file: log 0 of records of `recordSize` bytes, page 0, nothing held.
    void Begin(int32_t recordSize);
    // A reader counts a log's records in 16 bits: a log is ended once it holds this many.
    static constexpr int64_t kMaxLogRecords = 65535;

    // True when a record of `size` bytes cannot join the current log: the log holds records
    // already and the record is of the other kind, or the log is full. (A log without records
    // takes the record's size.)
    bool EndsLog(size_t size) const;
    // Adds a record (of the log's size once EndsLog said no); true when the page is complete:
    // the next record of its size would not fit.
    bool Add(const unsigned char* record, size_t size);
    // Marks the page in progress as its log's last.
    void MarkLastPage() { pageEndMarker = kLastPageMarker; }
    // The page in progress as written: the records, 0xFF, the trailer.
    std::vector<unsigned char> Page() const;
    // After the page was written: the next page starts empty, one further in the sequence.
    void NextPage();
    // After the last page of a log was written: the next log, of records of `recordSize`.
    void NextLog(int32_t recordSize);

    // The counters, written as their low 16 bits into the trailer.
    int32_t pageLogNumber = 0;    // W0
    int32_t pageBytesUsed = 0;    // W1
    int32_t pageRecordSize = 0;   // W2
    int32_t pageRecordCount = 0;  // W3
    int32_t pageEndMarker = 0;    // W5
    int32_t pageSequence = 0;     // W6
    // Records of the current log, in pages written and in the page in progress.
    int64_t logRecords = 0;

private:
    std::vector<unsigned char> pageBuffer_;
};

}  // namespace dornick
