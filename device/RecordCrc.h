#pragma once

#include <cstddef>
#include <cstdint>

namespace dornick {

// CRC-16/CCITT-FALSE of a log record over bytes 0 .. span-1, its own CRC
// field (bytes 1-2) counted as zero. `rec` must hold at least `span` bytes.
uint16_t RecordCrc(const uint8_t* rec, std::size_t span);

}  // namespace dornick
