#include "device/Crc16.h"

#include <array>

namespace dornick {

namespace {

// One step of the byte-wise update, as the devices define it.
constexpr uint16_t StepByte(uint16_t crc, uint8_t byte) {
    crc = static_cast<uint16_t>((crc >> 8) | (crc << 8));
    crc ^= byte;
    crc ^= static_cast<uint16_t>((crc & 0xFF) >> 4);
    crc ^= static_cast<uint16_t>(crc << 12);
    crc ^= static_cast<uint16_t>((crc & 0xFF) << 5);
    return crc;
}

// The step is linear, so the effect of the register's high byte combined with the data byte
// can be looked up: crc' = (crc << 8) ^ table[(crc >> 8) ^ byte]. Decoding a log walks every
// record's CRC, which makes this the decoder's hottest loop.
constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) t[i] = StepByte(static_cast<uint16_t>(i << 8), 0);
    return t;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

static_assert(StepByte(0x1234, 0x56) ==
              static_cast<uint16_t>((0x1234 << 8) ^ kTable[(0x1234 >> 8) ^ 0x56]));

}  // namespace

uint16_t Crc16Update(uint16_t crc, const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

}  // namespace dornick
