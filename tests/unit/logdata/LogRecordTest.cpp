#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "logdata/DecodedSample.h"
#include "device/LogRecord.h"
#include "logdata/ChannelLabels.h"
#include "logdata/Channels.h"
#include "device/RecordCrc.h"
#include "unit/logdata/LogTestRecords.h"

namespace dornick {
namespace {

using testing::Bytes;
using testing::MakeRecord;
using testing::Padded;

bool Decode(const Bytes& data, DecodedSample& s, uint8_t& type, int32_t offset = 0,
            AnalogCalibration cal = {}) {
    return DecodeLogRecord(data, offset, cal, s, type);
}

TEST(RecordCrc, KnownAnswers) {
    // CRC-16/CCITT-FALSE of the type byte followed by zeros (the CRC field counts as zero).
    Bytes shortRec(34, 0xEE), fullRec(55, 0xEE);
    shortRec[0] = 0xAA;
    fullRec[0] = 0x55;
    for (std::size_t i = 3; i < 26; ++i) shortRec[i] = 0;
    for (std::size_t i = 3; i < 47; ++i) fullRec[i] = 0;
    EXPECT_EQ(RecordCrc(shortRec.data(), 26), 0x8F07);
    EXPECT_EQ(RecordCrc(fullRec.data(), 47), 0x951D);
}

TEST(RecordCrc, SpanBytesAreCoveredTailBytesAreNot) {
    for (bool full : {false, true}) {
        const std::size_t span = full ? 47 : 26, size = full ? 55 : 34;
        const Bytes good = Padded(MakeRecord(full, {{7, {0x12, 0x34}}}));
        DecodedSample s;
        uint8_t type = 0;
        ASSERT_TRUE(Decode(good, s, type));
        EXPECT_EQ(type, full ? 0x55 : 0xAA);
        for (std::size_t i = 1; i < span; ++i) {
            Bytes bad = good;
            bad[i] ^= 0x01;
            EXPECT_FALSE(Decode(bad, s, type)) << "full " << full << " byte " << i;
            EXPECT_EQ(type, 0);
        }
        for (std::size_t i = span; i < size; ++i) {
            Bytes tail = good;
            tail[i] ^= 0x5A;
            EXPECT_TRUE(Decode(tail, s, type)) << "full " << full << " byte " << i;
        }
    }
}

// Worked examples of the record format, beside the table of every channel below.
struct KnownAnswer {
    const char* name;
    bool full;
    testing::Patch patch;
    int channel;
    float value;
    const char* text;
};

class KnownAnswerTest : public ::testing::TestWithParam<KnownAnswer> {};

TEST_P(KnownAnswerTest, ValueAndText) {
    const KnownAnswer& c = GetParam();
    DecodedSample s;
    uint8_t type = 0;
    ASSERT_TRUE(Decode(Padded(MakeRecord(c.full, {c.patch})), s, type));
    EXPECT_FLOAT_EQ(s.channelValue[c.channel], c.value);
    EXPECT_EQ(s.channelText[c.channel], c.text);
}

INSTANTIATE_TEST_SUITE_P(
    KnownAnswers, KnownAnswerTest,
    ::testing::Values(
        KnownAnswer{"ManifoldPressureSigned", false, {9, {0xFF, 0xF6}}, 4, -1.0f, "-1.0"},
        KnownAnswer{"CoolantSigned", false, {13, {0xFF, 0x9C}}, 6, -10.0f, "-10.0"},
        KnownAnswer{"DutyCycleDropsBit7", false, {19, {0xC8}}, 9, 72.0f, "72"},
        KnownAnswer{"TimingAdvance", false, {20, {0x7D}}, 10, 25.0f, "25.0"},
        KnownAnswer{"TimingAdjustSigned", false, {25, {0xF6}}, 14, -2.0f, "-2.0"},
        KnownAnswer{"Injector1Pulsewidth", true, {26, {0x00, 0x00, 0x3E, 0x80}}, 15, 1.0f, "1.00"},
        KnownAnswer{"AccelEnrichment", true, {34, {0x00, 0x00, 0x3E, 0x80}}, 17, 1.0f, "1.0"},
        KnownAnswer{"Rpm", false, {7, {0x1F, 0x40}}, 3, 8000.0f, "8000"},
        KnownAnswer{"VeAdjustSigned", false, {23, {0xFB}}, 12, -5.0f, "-5"},
        KnownAnswer{"Analog1FullScaleShort", false, {26, {0x03, 0xFF}}, 1, 4.31f, "4.31"},
        KnownAnswer{"Analog2HalfScaleFull", true, {49, {0x02, 0x00}}, 2, 2.1571066f, "2.16"},
        KnownAnswer{"PrimePulse", true, {43, {0x23}}, 23, 3.5f, "3.5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Which record kinds carry a channel, and where its field is counted from.
enum Kinds { kBoth, kFullOnly };
enum Base { kFromStart, kFromSpan };  // the analog words follow the CRC span

// One row per channel: the channel, where its field lies, the bytes put there,
// the record kinds that carry it, and the value and text that must come out.
// The bytes have the top bit set, so that a field read with the wrong sign or
// width changes the value, and digits that a wrong divisor or a wrong number
// of decimals would change.
struct ChannelCase {
    int channel;
    Base base;
    std::size_t offset;
    Bytes field;
    Kinds kinds;
    float value;
    const char* text;
};

class ChannelDecodeTest : public ::testing::TestWithParam<ChannelCase> {};

// The field alone is set: the channel shows it, every other channel stays 0
// (so no channel reads a neighbour's field), in each kind that carries it.
TEST_P(ChannelDecodeTest, FieldValueTextAndKinds) {
    const ChannelCase& c = GetParam();
    for (bool full : {false, true}) {
        const std::size_t at = c.offset + (c.base == kFromSpan ? (full ? 47 : 26) : 0);
        if (!full && c.kinds == kFullOnly) continue;
        DecodedSample s;
        uint8_t type = 0;
        ASSERT_TRUE(Decode(Padded(MakeRecord(full, {{at, c.field}})), s, type)) << "full " << full;
        EXPECT_EQ(s.channelValue[c.channel], c.value) << "full " << full;
        EXPECT_EQ(s.channelText[c.channel], c.text) << "full " << full;
        for (int other = 1; other < kChannelCount; ++other) {
            if (other == c.channel) continue;
            EXPECT_EQ(s.channelValue[other], 0.0f) << "channel " << other << " full " << full;
        }
        if (c.kinds == kFullOnly) {
            ASSERT_TRUE(Decode(Padded(MakeRecord(false)), s, type));
            EXPECT_EQ(s.channelValue[c.channel], 0.0f) << "after a short record";
            EXPECT_EQ(s.channelText[c.channel], "0") << "after a short record";
        }
    }
}

// clang-format off
const ChannelCase kChannelCases[] = {
    // u16 counts, 4.31 V per 1023 counts, "%1.2f"
    {1,  kFromSpan,  0,  {0x83, 0xFF},             kBoth,     142.364822f, "142.36"},
    {2,  kFromSpan,  2,  {0x80, 0x01},             kBoth,     138.059036f, "138.06"},
    // u16, "%d"
    {3,  kFromStart, 7,  {0xFF, 0x9C},             kBoth,     65436.0f,    "65436"},
    // s16 tenths, "%1.1f"
    {4,  kFromStart, 9,  {0xFF, 0xF6},             kBoth,     -1.0f,       "-1.0"},
    {5,  kFromStart, 11, {0xFC, 0x19},             kBoth,     -99.9f,      "-99.9"},
    {6,  kFromStart, 13, {0xFF, 0x9C},             kBoth,     -10.0f,      "-10.0"},
    {7,  kFromStart, 15, {0xFE, 0xD4},             kBoth,     -30.0f,      "-30.0"},
    {8,  kFromStart, 17, {0x80, 0x7B},             kBoth,     -3264.5f,    "-3264.5"},
    // u8 with bit 7 dropped, "%d"
    {9,  kFromStart, 19, {0xC8},                   kBoth,     72.0f,       "72"},
    // u8 fifths, "%1.1f"
    {10, kFromStart, 20, {0xFA},                   kBoth,     50.0f,       "50.0"},
    // u16 tenths, "%1.1f"
    {11, kFromStart, 21, {0xFF, 0x9C},             kBoth,     6543.6f,     "6543.6"},
    // s8, "%d"
    {12, kFromStart, 23, {0xFB},                   kBoth,     -5.0f,       "-5"},
    {13, kFromStart, 24, {0x9C},                   kBoth,     -100.0f,     "-100"},
    // s8 fifths, "%1.1f"
    {14, kFromStart, 25, {0xF6},                   kBoth,     -2.0f,       "-2.0"},
    // s32 in 1/16000, "%1.2f" for the pulse widths, "%1.1f" for the enrichment
    {15, kFromStart, 26, {0xFF, 0xFF, 0xC1, 0x80}, kFullOnly, -1.0f,       "-1.00"},
    {16, kFromStart, 30, {0xFF, 0xFE, 0x0C, 0x00}, kFullOnly, -8.0f,       "-8.00"},
    {17, kFromStart, 34, {0xFF, 0xFF, 0x9E, 0x58}, kFullOnly, -1.5625f,    "-1.6"},
    // u8, "%d"
    {18, kFromStart, 38, {0xC8},                   kFullOnly, 200.0f,      "200"},
    {19, kFromStart, 39, {0xB4},                   kFullOnly, 180.0f,      "180"},
    {20, kFromStart, 40, {0x9B},                   kFullOnly, 155.0f,      "155"},
    {21, kFromStart, 41, {0x96},                   kFullOnly, 150.0f,      "150"},
    {22, kFromStart, 42, {0x8C},                   kFullOnly, 140.0f,      "140"},
    // u8 tenths, "%1.1f"
    {23, kFromStart, 43, {0xFB},                   kFullOnly, 25.1f,       "25.1"},
    // u8, "%d"
    {24, kFromStart, 44, {0xF0},                   kFullOnly, 240.0f,      "240"},
};
// clang-format on

// Named after the channel's graph source, letters and digits only.
std::string CaseName(const ::testing::TestParamInfo<ChannelCase>& info) {
    std::string name;
    for (const char* p = ChannelGraphName(info.param.channel); *p != '\0'; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryChannel, ChannelDecodeTest, ::testing::ValuesIn(kChannelCases),
                         CaseName);

TEST(ChannelDecodeTable, HasOneRowForEveryChannel) {
    int rows[kChannelCount] = {};
    for (const ChannelCase& c : kChannelCases) ++rows[c.channel];
    for (int ch = 1; ch < kChannelCount; ++ch) EXPECT_EQ(rows[ch], 1) << ch;
}

TEST(DecodeLogRecord, SampleTimeAndNoSourceChannel) {
    DecodedSample s;
    uint8_t type = 0;
    ASSERT_TRUE(Decode(Padded(testing::MakeTimedRecord(false, 65, 7)), s, type));
    EXPECT_EQ(s.sampleTimeText, "65.007");
    EXPECT_EQ(s.channelValue[kChannelNone], 11263215.0f);
}

TEST(DecodeLogRecord, AnalogCalibrationScalesTheVoltage) {
    // 0 V reads 10, 5 V reads 110: 1023 counts (4.31 V) read 96.2.
    DecodedSample s;
    uint8_t type = 0;
    ASSERT_TRUE(Decode(Padded(MakeRecord(false, {{26, {0x03, 0xFF, 0x00, 0x00}}})), s, type, 0,
                       {10.0f, 110.0f, -1.0f, 1.0f}));
    EXPECT_EQ(s.channelText[1], "96.20");
    EXPECT_EQ(s.channelText[2], "-1.00");
}

// The decoder scales both inputs inline; each must round exactly as the
// stand-alone ScaleAnalog does, value and text, whatever the optimiser makes
// of the two scalings side by side.
TEST(DecodeLogRecord, AnalogInputsMatchScaleAnalog) {
    const AnalogCalibration calibrations[] = {
        {0.0f, 5.0f, 0.0f, 5.0f},    {10.0f, 110.0f, -1.0f, 1.0f},  {14.7f, 7.35f, 0.0f, 100.0f},
        {-10.0f, 10.0f, 0.5f, 4.5f}, {-40.0f, 150.0f, 3.3f, 97.1f}, {1e-3f, 2e-3f, 1e4f, -1e4f}};
    std::vector<uint16_t> counts;
    for (uint32_t n = 0; n <= 1100; ++n) counts.push_back(static_cast<uint16_t>(n));
    for (uint32_t n = 1101; n <= 65535; n += 97) counts.push_back(static_cast<uint16_t>(n));
    counts.push_back(65535);

    int compared = 0, valueMismatches = 0, textMismatches = 0;
    auto check = [&](const char* what, float got, const std::string& gotText, float want) {
        char wantText[64];
        std::snprintf(wantText, sizeof wantText, "%1.2f", static_cast<double>(want));
        ++compared;
        const bool valueOk = std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(want);
        const bool textOk = gotText == wantText;
        valueMismatches += !valueOk;
        textMismatches += !textOk;
        if ((!valueOk || !textOk) && valueMismatches + textMismatches <= 5)
            ADD_FAILURE() << what << ": got " << std::hexfloat << got << " \"" << gotText
                          << "\", want " << want << " \"" << wantText << "\"";
    };
    for (bool full : {false, true}) {
        const std::size_t span = full ? 47 : 26;
        Bytes rec = Padded(MakeRecord(full));
        for (const AnalogCalibration& cal : calibrations) {
            for (std::size_t i = 0; i < counts.size(); ++i) {
                // The analog words are outside the CRC: patch them in place.
                const uint16_t n1 = counts[i], n2 = counts[counts.size() - 1 - i];
                testing::PutWord(rec, span, n1);
                testing::PutWord(rec, span + 2, n2);
                DecodedSample s;
                uint8_t type = 0;
                ASSERT_TRUE(Decode(rec, s, type, 0, cal));
                check("analog 1", s.channelValue[kChannelAnalog1], s.channelText[kChannelAnalog1],
                      ScaleAnalog(n1, cal.analog1At0V, cal.analog1At5V));
                check("analog 2", s.channelValue[kChannelAnalog2], s.channelText[kChannelAnalog2],
                      ScaleAnalog(n2, cal.analog2At0V, cal.analog2At5V));
            }
        }
    }
    EXPECT_EQ(valueMismatches, 0) << "of " << compared;
    EXPECT_EQ(textMismatches, 0) << "of " << compared;
}

struct FirmwareCase {
    unsigned char major, minor;
    const char* text;
};

TEST(DecodeLogRecord, FirmwareText) {
    const FirmwareCase cases[] = {{0x02, 0x30, "ECU Firmware Version: 2.3"},
                                  {0x02, 0x35, "ECU Firmware Version: 2.35"},
                                  {0x0A, 0x21, "ECU Firmware Version: a.21"}};
    for (const FirmwareCase& c : cases) {
        DecodedSample s;
        uint8_t type = 0;
        ASSERT_TRUE(Decode(Padded(MakeRecord(false, {{4, {c.major, c.minor}}})), s, type));
        EXPECT_EQ(s.firmwareText, c.text);
    }
}

TEST(DecodeLogRecord, UnknownEcuTypeIsStillValid) {
    DecodedSample s;
    s.capabilities = {true, true, true, true, true};
    uint8_t type = 0;
    ASSERT_TRUE(Decode(Padded(MakeRecord(true, {{3, {18}}})), s, type));
    EXPECT_EQ(s.ecuTypeText, "ECU Type: Unavailable");
    EXPECT_EQ(s.capabilities, EcuCapabilities{});
}

TEST(DecodeLogRecord, KnownEcuTypeAndStatus) {
    DecodedSample s;
    uint8_t type = 0;
    ASSERT_TRUE(Decode(Padded(MakeRecord(true, {{3, {7, 0, 0, 0x45}}})), s, type));
    EXPECT_EQ(s.ecuTypeText, "ECU Type: 2009-2011 Yamaha Grizzly 700");
    EXPECT_EQ(s.statusFlags, 0x45);
    EXPECT_TRUE(s.capabilities.coolingFanReported);
}

TEST(DecodeLogRecord, ShortRecordBlanksTheFullOnlyChannels) {
    DecodedSample s;
    uint8_t type = 0;
    ASSERT_TRUE(Decode(Padded(MakeRecord(true, {{26, {0, 0, 0x3E, 0x80, 0, 0, 0x7D, 0}},
                                                {38, {40, 41, 42, 43, 44, 45, 46}}})),
                       s, type));
    ASSERT_EQ(s.channelText[18], "40");
    ASSERT_TRUE(Decode(Padded(MakeRecord(false, {{7, {0x03, 0xE8}}})), s, type));
    EXPECT_EQ(type, 0xAA);
    EXPECT_EQ(s.channelText[3], "1000");
    for (int ch = 15; ch <= 24; ++ch) {
        EXPECT_EQ(s.channelText[ch], "0") << ch;
        EXPECT_EQ(s.channelValue[ch], 0.0f) << ch;
    }
}

struct RejectCase {
    const char* name;
    Bytes data;
    int32_t offset;
    uint8_t typeOut;
};

class DecodeRejectTest : public ::testing::TestWithParam<RejectCase> {};

TEST_P(DecodeRejectTest, LeavesTheSampleUntouched) {
    const RejectCase& c = GetParam();
    DecodedSample s;
    uint8_t type = 0x77;
    ASSERT_TRUE(Decode(Padded(MakeRecord(true, {{7, {0x05, 0xDC}}})), s, type));
    const DecodedSample before = s;
    EXPECT_FALSE(Decode(c.data, s, type, c.offset));
    EXPECT_EQ(type, c.typeOut);
    EXPECT_EQ(s.channelText, before.channelText);
    EXPECT_EQ(s.channelValue, before.channelValue);
    EXPECT_EQ(s.sampleTimeText, before.sampleTimeText);
}

Bytes CorruptCrc() {
    Bytes r = Padded(MakeRecord(false));
    r[2] ^= 0xFF;
    return r;
}

// A record at offset 10 whose last `missing` bytes lie past the end of the data.
Bytes CutRecord(bool full, std::size_t missing) {
    Bytes r(10, 0);
    const Bytes rec = MakeRecord(full);
    r.insert(r.end(), rec.begin(), rec.end() - static_cast<std::ptrdiff_t>(missing));
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Rejections, DecodeRejectTest,
    ::testing::Values(RejectCase{"ShortRecordOneByteCut", CutRecord(false, 1), 10, 0},
                      RejectCase{"FullRecordOneByteCut", CutRecord(true, 1), 10, 0},
                      RejectCase{"FullRecordWithAShortRecordsLength", CutRecord(true, 21), 10, 0},
                      RejectCase{"UnknownKindAsTheLastByte", Bytes{0, 0, 0x12}, 2, 0x12},
                      RejectCase{"OffsetAtTheEnd", Bytes(55, 0xAA), 55, 0},
                      RejectCase{"UnknownKind", Bytes(55, 0x12), 0, 0x12},
                      RejectCase{"CrcMismatch", CorruptCrc(), 0, 0},
                      RejectCase{"NegativeOffset", Padded(MakeRecord(false)), -1, 0},
                      RejectCase{"OffsetPastEnd", Padded(MakeRecord(false)), 0x7FFFFFFF, 0},
                      RejectCase{"Empty", Bytes{}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A record needs its own kind's bytes and no more: a short record that ends
// the data (the last one of a full 528-byte page at the end of a file) decodes.
TEST(DecodeLogRecord, ARecordMayEndTheData) {
    for (bool full : {false, true}) {
        const Bytes data = CutRecord(full, 0);
        DecodedSample s;
        uint8_t type = 0;
        EXPECT_TRUE(Decode(data, s, type, 10)) << "full " << full;
        EXPECT_EQ(type, full ? 0x55 : 0xAA);
    }
}

TEST(ClearSampleTexts, MasksSelectTheGroups) {
    DecodedSample s;
    for (auto& t : s.channelText) t.assign(1, 'x');
    s.sampleTimeText.assign(1, 'x');
    s.channelValue.fill(3.0f);
    ClearSampleTexts(s, 0x02);
    EXPECT_EQ(s.channelText[14], "x");
    EXPECT_EQ(s.channelText[15], "0");
    EXPECT_EQ(s.sampleTimeText, "x");
    ClearSampleTexts(s, 0x01);
    EXPECT_EQ(s.channelText[1], "0");
    EXPECT_EQ(s.channelText[14], "0");
    EXPECT_EQ(s.sampleTimeText, "0.000");
    EXPECT_EQ(s.channelValue[5], 3.0f);
}

// A channel read alone gives the very value the whole decode gives, for every channel of
// records of both kinds with every field drawn at random, with a calibration of the analog
// inputs; the checks alone accept and refuse the records the decode does.
TEST(DecodeChannelValue, EqualsTheWholeDecodeForEveryChannel) {
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<unsigned char>(state >> 24);
    };
    const AnalogCalibration cal{0.5f, 4.5f, -1.0f, 9.0f};
    for (int i = 0; i < 2000; ++i) {
        const bool full = i % 2 == 0;
        const uint8_t kind = full ? LogRecord::kFullType : LogRecord::kShortType;
        Bytes record(LogRecord::SizeOf(kind));
        for (unsigned char& b : record) b = next();
        record[LogRecord::kRecordType] = kind;
        const uint16_t crc = RecordCrc(record.data(), LogRecord::SpanOf(kind));
        // One record in ten fails its check.
        WriteBe16(&record[LogRecord::kRecordCrc], static_cast<uint16_t>(i % 10 == 9 ? crc + 1 : crc));
        DecodedSample whole;
        uint8_t decodedType = 0, checkedType = 0;
        const bool decoded = DecodeLogRecord(record, 0, cal, whole, decodedType);
        EXPECT_EQ(decoded, CheckLogRecord(record.data(), record.size(), 0, checkedType));
        EXPECT_EQ(decodedType, checkedType);
        if (!decoded) continue;
        for (int ch = 1; ch < kChannelCount; ++ch) {
            const float alone = DecodeChannelValue(record.data(), kind, ch, cal);
            EXPECT_EQ(std::bit_cast<uint32_t>(whole.channelValue[ch]), std::bit_cast<uint32_t>(alone))
                << "channel " << ch << (full ? " of a full record " : " of a short record ") << i;
        }
    }
}

}  // namespace
}  // namespace dornick
