// The folded update must give what one byte at a time gives, for any length,
// seed, alignment and split.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "device/Crc16.h"

namespace dornick {
namespace {

// Reference CRC step, one bit at a time and most significant bit first. Whenever the register's
// top bit differs from the incoming bit, the shifted register is xored with the generator
// polynomial 0x1021.
uint16_t BitwiseStep(uint16_t crc, uint8_t b) {
    for (int i = 0; i < 8; ++i) {
        const bool top = ((crc >> 15) ^ (b >> (7 - i))) & 1;
        crc = static_cast<uint16_t>(crc << 1);
        if (top) crc ^= 0x1021;
    }
    return crc;
}

TEST(Crc16, FoldedUpdateAgreesWithByteWiseSteps) {
    std::mt19937 rng(0x1021);
    // Eight spare bytes let the start move across eight alignments while still leaving room for
    // 200 bytes.
    std::vector<uint8_t> buf(200 + 8);
    for (int round = 0; round < 20; ++round) {
        for (uint8_t& b : buf) b = static_cast<uint8_t>(rng());
        for (std::size_t length = 0; length <= 200; ++length) {
            const auto seed = static_cast<uint16_t>(rng());
            const std::size_t start = rng() % 8;  // any alignment
            const uint8_t* data = buf.data() + start;
            uint16_t byteWise = seed;
            for (std::size_t i = 0; i < length; ++i) byteWise = BitwiseStep(byteWise, data[i]);
            ASSERT_EQ(Crc16Update(seed, data, length), byteWise) << "length " << length;
            // The split point falls anywhere from 0 to length; the result of the first call, used
            // as the seed of the second, must equal one pass.
            const std::size_t split = length ? rng() % (length + 1) : 0;
            ASSERT_EQ(Crc16Update(Crc16Update(seed, data, split), data + split, length - split),
                      byteWise)
                << "length " << length << " split " << split;
        }
    }
}

}  // namespace
}  // namespace dornick
