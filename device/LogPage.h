#pragma once
// The pages of the Live Tuner's log memory, as a .ltl file holds them behind its header.
#include <cstddef>
#include <cstdint>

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

}  // namespace dornick
