#include "device/Crc16.h"

#include <array>

namespace dornick {

namespace {

constexpr uint16_t StepByte(uint16_t crc, uint8_t byte) {
    return Crc16Step(crc, byte);
}

// The step is linear, so the effect of the register's high byte combined with the data byte
// can be looked up: crc' = (crc << 8) ^ table[0][(crc >> 8) ^ byte]. table[k][b] is the
// register after byte b followed by k zero bytes, starting from zero; with it sixteen bytes are
// folded at once, each through its own table, the register's two bytes landing on the first
// two. Decoding a log checks every record, which makes this the decoder's hottest loop.
constexpr int kSlices = 16;
using SliceTables = std::array<std::array<uint16_t, 256>, kSlices>;

constexpr SliceTables MakeTables() {
    SliceTables t{};
    for (unsigned i = 0; i < 256; ++i) t[0][i] = StepByte(static_cast<uint16_t>(i << 8), 0);
    for (int k = 1; k < kSlices; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const uint16_t prev = t[k - 1][i];
            t[k][i] = static_cast<uint16_t>((prev << 8) ^ t[0][prev >> 8]);
        }
    return t;
}

constexpr SliceTables kTables = MakeTables();

constexpr uint16_t TableStep(uint16_t crc, uint8_t byte) {
    return static_cast<uint16_t>((crc << 8) ^ kTables[0][((crc >> 8) ^ byte) & 0xFF]);
}

static_assert(StepByte(0x1234, 0x56) == TableStep(0x1234, 0x56));
// Folds n bytes (2 <= n <= kSlices) into the register at once.
template <int n>
constexpr uint16_t FoldBytes(uint16_t crc, const uint8_t* p) {
    uint16_t c = static_cast<uint16_t>(kTables[n - 1][(crc >> 8) ^ p[0]] ^
                                       kTables[n - 2][(crc & 0xFF) ^ p[1]]);
    for (int j = 2; j < n; ++j) c ^= kTables[n - 1 - j][p[j]];
    return c;
}

constexpr uint8_t kProbe[kSlices] = {0x9A, 0x00, 0xFF, 0x31, 0x42, 0x07, 0x80, 0x5C,
                                     0x01, 0xFE, 0x77, 0x10, 0xC3, 0x2B, 0x64, 0xE9};

constexpr uint16_t StepBytes(uint16_t crc, int n) {
    for (int i = 0; i < n; ++i) crc = StepByte(crc, kProbe[i]);
    return crc;
}

static_assert(FoldBytes<kSlices>(0xBEEF, kProbe) == StepBytes(0xBEEF, kSlices));
static_assert(FoldBytes<8>(0xBEEF, kProbe) == StepBytes(0xBEEF, 8));
static_assert(FoldBytes<4>(0xBEEF, kProbe) == StepBytes(0xBEEF, 4));

}  // namespace

uint16_t Crc16Update(uint16_t crc, const uint8_t* data, size_t length) {
    for (; length >= kSlices; length -= kSlices, data += kSlices)
        crc = FoldBytes<kSlices>(crc, data);
    if (length >= 8) {
        crc = FoldBytes<8>(crc, data);
        length -= 8;
        data += 8;
    }
    if (length >= 4) {
        crc = FoldBytes<4>(crc, data);
        length -= 4;
        data += 4;
    }
    for (size_t i = 0; i < length; ++i) crc = TableStep(crc, data[i]);
    return crc;
}

}  // namespace dornick
