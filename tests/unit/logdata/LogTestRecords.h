#pragma once

// Small builders for hand-made records and pages in the log data tests.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "device/RecordCrc.h"

namespace dornick::testing {

using Bytes = std::vector<unsigned char>;

// Byte patches (offset from the record's start, bytes) for a record.
using Patch = std::pair<std::size_t, Bytes>;

// A short (0xAA, span 26, 34 bytes) or full (0x55, span 47, 55 bytes) record:
// zero fields, the patches applied, then the CRC of the span put in bytes 1-2.
inline Bytes MakeRecord(bool full, std::initializer_list<Patch> patches = {}) {
    const std::size_t span = full ? 47 : 26;
    Bytes r(full ? 55 : 34, 0);
    r[0] = full ? 0x55 : 0xAA;
    for (const Patch& p : patches)
        for (std::size_t i = 0; i < p.second.size(); ++i) r[p.first + i] = p.second[i];
    const uint16_t crc = RecordCrc(r.data(), span);
    r[1] = static_cast<unsigned char>(crc >> 8);
    r[2] = static_cast<unsigned char>(crc);
    return r;
}

// A record followed by 0xFF up to 55 bytes, as records sit in a page.
inline Bytes Padded(Bytes r) {
    r.resize(55, 0xFF);
    return r;
}

// A record with its time stamp (seconds, milliseconds) after the span.
inline Bytes MakeTimedRecord(bool full, uint16_t seconds, uint16_t ms) {
    const std::size_t s = full ? 47 : 26;
    return MakeRecord(
        full, {{s + 4,
                {static_cast<unsigned char>(seconds >> 8), static_cast<unsigned char>(seconds),
                 static_cast<unsigned char>(ms >> 8), static_cast<unsigned char>(ms)}}});
}

struct Trailer {
    uint16_t logNumber = 0;
    uint16_t bytesUsed = 0;
    uint16_t recordSize = 0;
    uint16_t recordCount = 0;
    uint16_t endMarker = 0;
    uint16_t sequence = 0;
};

inline void PutWord(Bytes& b, std::size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}

// One page: the records packed from offset 0, 0xFF up to the trailer, then
// the trailer words as given (not derived, so tests can make them absurd).
inline Bytes MakePage(std::size_t pageSize, const std::vector<Bytes>& records, const Trailer& t) {
    Bytes page(pageSize, 0xFF);
    std::size_t at = 0;
    for (const Bytes& r : records) {
        for (unsigned char c : r) page[at++] = c;
    }
    const std::size_t w = pageSize - 16;
    PutWord(page, w + 0, t.logNumber);
    PutWord(page, w + 2, t.bytesUsed);
    PutWord(page, w + 4, t.recordSize);
    PutWord(page, w + 6, t.recordCount);
    PutWord(page, w + 8, 0);
    PutWord(page, w + 10, t.endMarker);
    PutWord(page, w + 12, t.sequence);
    PutWord(page, w + 14, 0);
    return page;
}

// A page of a log holding timed records numbered from `firstRecord`: record
// i carries the time i seconds and i milliseconds.
inline Bytes MakeLogPage(std::size_t pageSize, uint16_t log, bool full, int firstRecord, int count,
                         bool last, uint16_t sequence = 0) {
    std::vector<Bytes> recs;
    for (int i = firstRecord; i < firstRecord + count; ++i)
        recs.push_back(MakeTimedRecord(full, static_cast<uint16_t>(i), static_cast<uint16_t>(i)));
    const uint16_t size = full ? 55 : 34;
    return MakePage(pageSize, recs,
                    {log, static_cast<uint16_t>(size * count), size, static_cast<uint16_t>(count),
                     static_cast<uint16_t>(last ? 0xFFFF : 0), sequence});
}

// A log file image: the page size header and the pages.
inline Bytes MakeFile(uint16_t pageSize, const std::vector<Bytes>& pages) {
    Bytes f{static_cast<unsigned char>(pageSize >> 8), static_cast<unsigned char>(pageSize)};
    for (const Bytes& p : pages) f.insert(f.end(), p.begin(), p.end());
    return f;
}

}  // namespace dornick::testing
