#pragma once
// The 16-bit check word of the Live Tuner frames and of the log records: polynomial 0x1021,
// most significant bit first, no reflection, no final inversion. Seeded with 0xFFFF it is
// CRC-16/CCITT-FALSE, seeded with 0 CRC-16/XMODEM.
#include <cstddef>
#include <cstdint>

namespace dornick {

uint16_t Crc16Update(uint16_t crc, const uint8_t* data, size_t length);

}  // namespace dornick
