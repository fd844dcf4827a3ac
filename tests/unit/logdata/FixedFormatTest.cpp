#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "logdata/DecodedSample.h"
#include "logdata/FixedFormat.h"

namespace dornick {
namespace {

std::string Fixed(float v, int decimals) {
    char buf[kFixedTextSize];
    const std::size_t n = FormatFixed(v, decimals, buf);
    return std::string(buf, n);
}

std::string Printf(float v, int decimals) {
    char buf[kFixedTextSize];
    std::snprintf(buf, sizeof buf, "%1.*f", decimals, static_cast<double>(v));
    return buf;
}

// Compares FormatFixed with snprintf value by value; names the first few
// differences and counts them all.
class Comparison {
public:
    void Check(float v, int decimals) {
        const std::string want = Printf(v, decimals);
        const std::string got = Fixed(v, decimals);
        // The in-place form over whatever the previous check left in the string.
        AssignFixed(assigned_, v, decimals);
        if (got == want && assigned_ == want) return;
        if (++mismatches_ <= 5)
            ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<uint32_t>(v) << std::dec
                          << " decimals " << decimals << ": got " << got << " and " << assigned_
                          << ", want " << want;
    }
    int mismatches() const { return mismatches_; }

private:
    int mismatches_ = 0;
    std::string assigned_ = "a text longer than the inline storage";
};

struct KnownCase {
    float value;
    int decimals;
    const char* text;
};

TEST(FormatFixed, KnownAnswers) {
    const float inf = std::numeric_limits<float>::infinity();
    const KnownCase cases[] = {
        {0.0f, 1, "0.0"},
        {0.0f, 3, "0.000"},
        {-0.0f, 1, "-0.0"},   // the sign of zero is kept
        {-0.04f, 1, "-0.0"},  // a negative that rounds to zero keeps its sign
        {-0.004f, 2, "-0.00"},
        {0.25f, 1, "0.2"},  // exact ties go to the even digit
        {0.75f, 1, "0.8"},
        {-0.25f, 1, "-0.2"},
        {0.125f, 2, "0.12"},
        {0.375f, 2, "0.38"},
        {0.0625f, 3, "0.062"},
        {2.5f, 1, "2.5"},
        {0.05f, 1, "0.1"},  // 0.0500000007... is above the tie
        {0.35f, 1, "0.3"},  // 0.3499999940... is below it
        {-1.0f, 1, "-1.0"},
        {96.2f, 2, "96.20"},
        {65.007f, 3, "65.007"},
        {6553.5f, 1, "6553.5"},
        {16777216.0f, 3, "16777216.000"},
        {1e10f, 1, "10000000000.0"},
        {1e20f, 1, "100000002004087734272.0"},  // beyond exact doubles: printf itself
        {inf, 1, "inf"},
        {-inf, 2, "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), 2, "nan"},
        {std::numeric_limits<float>::max(), 3, "340282346638528859811704183484516925440.000"},
        {std::numeric_limits<float>::denorm_min(), 3, "0.000"},
        {1.5f, 0, "2"},  // counts outside 1-3 are still printf's
        {1.0f / 3.0f, 6, "0.333333"},
    };
    for (const KnownCase& c : cases)
        EXPECT_EQ(Fixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

// A walk over the whole float range by bit pattern, both signs, every exponent.
TEST(FormatFixed, MatchesPrintfOverFloatBitPatterns) {
    Comparison cmp;
    constexpr uint64_t kStride = 49157;  // prime: the low mantissa bits vary too
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += kStride)
        for (int d = 1; d <= 3; ++d)
            cmp.Check(std::bit_cast<float>(static_cast<uint32_t>(bits)), d);
    EXPECT_EQ(cmp.mismatches(), 0);
}

// Random floats with magnitudes where the digits and the rounding matter.
TEST(FormatFixed, MatchesPrintfOnRandomMagnitudes) {
    Comparison cmp;
    std::mt19937 rng(20240613);
    std::uniform_int_distribution<uint32_t> mantissa(0, (1u << 23) - 1);
    std::uniform_int_distribution<uint32_t> exponent(127 - 16, 127 + 44);  // 2^-16 .. 2^44
    for (int i = 0; i < 150000; ++i) {
        const uint32_t sign = (rng() & 1u) << 31;
        const float v = std::bit_cast<float>(sign | exponent(rng) << 23 | mantissa(rng));
        cmp.Check(v, 1 + i % 3);
    }
    EXPECT_EQ(cmp.mismatches(), 0);
}

// Every value the record decoder prints, formed as it forms them.
TEST(FormatFixed, MatchesPrintfOnDecodedValues) {
    Comparison cmp;
    for (int32_t f = -32768; f <= 65535; ++f) {
        cmp.Check(static_cast<float>(f) / 10.0f, 1);  // s16 and u16 tenths
        if (f <= 32767) cmp.Check(static_cast<float>(f) / 5.0f, 1);
    }
    // Pulse widths and enrichment (1/16000 ms): every field near zero, a walk beyond.
    for (int32_t f = -(1 << 16); f <= (1 << 16); ++f) {
        cmp.Check(static_cast<float>(f) / 16000.0f, 2);
        cmp.Check(static_cast<float>(f) / 16000.0f, 1);
    }
    for (int64_t f = std::numeric_limits<int32_t>::min(); f <= std::numeric_limits<int32_t>::max();
         f += 32749) {
        cmp.Check(static_cast<float>(f) / 16000.0f, 2);
        cmp.Check(static_cast<float>(f) / 16000.0f, 1);
    }
    // Sample times: every millisecond of the first 100 s, a walk over the rest.
    for (int32_t t = 0; t <= 65535 * 1000 + 999; t += t < 100000 ? 1 : 997)
        cmp.Check(static_cast<float>(t) / 1000.0f, 3);
    // Analog inputs: plain volts over the whole raw range, user scalings over
    // the converter's counts and a little beyond.
    for (uint32_t n = 0; n <= 65535; ++n) cmp.Check(ScaleAnalog(static_cast<uint16_t>(n), 0, 5), 2);
    const float calibrations[][2] = {{-10.0f, 10.0f}, {14.7f, 7.35f}, {0.0f, 100.0f}};
    for (const auto& c : calibrations)
        for (uint32_t n = 0; n < 4096; ++n)
            cmp.Check(ScaleAnalog(static_cast<uint16_t>(n), c[0], c[1]), 2);
    EXPECT_EQ(cmp.mismatches(), 0);
}

TEST(FormatInteger, MatchesPrintf) {
    const int64_t extremes[] = {0,
                                1,
                                -1,
                                9,
                                10,
                                -10,
                                99,
                                100,
                                4294967295LL,
                                4294967296LL,
                                -4294967296LL,
                                std::numeric_limits<int64_t>::max(),
                                std::numeric_limits<int64_t>::min()};
    char got[24], want[32];
    std::string assigned;
    auto check = [&](int64_t v) {
        const std::size_t n = FormatInteger(v, got);
        std::snprintf(want, sizeof want, "%lld", static_cast<long long>(v));
        ASSERT_EQ(std::string(got, n), want);
        AssignInteger(assigned, v);
        ASSERT_EQ(assigned, want);
    };
    for (int64_t v : extremes) check(v);
    for (int64_t v = -70000; v <= 70000; ++v) check(v);
}

// The firmware text is written by hand too; every byte pair against printf's "%x".
TEST(FirmwareVersionText, MatchesPrintfForEveryVersion) {
    char want[64];
    int mismatches = 0;
    for (unsigned major = 0; major < 256; ++major)
        for (unsigned minor = 0; minor < 256; ++minor) {
            const unsigned hi = minor >> 4, lo = minor & 0x0F;
            if (lo != 0)
                std::snprintf(want, sizeof want, "ECU Firmware Version: %x.%x%x", major, hi, lo);
            else
                std::snprintf(want, sizeof want, "ECU Firmware Version: %x.%x", major, hi);
            const std::string got =
                FirmwareVersionText(static_cast<uint8_t>(major), static_cast<uint8_t>(minor));
            if (got != want && ++mismatches <= 5) ADD_FAILURE() << got << " vs " << want;
        }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace dornick
