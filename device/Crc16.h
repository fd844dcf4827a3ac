#pragma once
// The 16-bit check word of the Live Tuner frames and of the log records: polynomial 0x1021,
// most significant bit first, no reflection, no final inversion. Seeded with 0xFFFF it is
// CRC-16/CCITT-FALSE, seeded with 0 CRC-16/XMODEM.
#include <cstddef>
#include <cstdint>

namespace dornick {

uint16_t Crc16Update(uint16_t crc, const uint8_t* data, size_t length);

// One byte's step of the register, as the devices define it.
constexpr uint16_t Crc16Step(uint16_t crc, uint8_t byte) {
    crc = static_cast<uint16_t>((crc >> 8) | (crc << 8));
    crc ^= byte;
    crc ^= static_cast<uint16_t>((crc & 0xFF) >> 4);
    crc ^= static_cast<uint16_t>(crc << 12);
    crc ^= static_cast<uint16_t>((crc & 0xFF) << 5);
    return crc;
}

}  // namespace dornick
