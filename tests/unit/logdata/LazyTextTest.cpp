// Texts of a decoded sample are written when read; what is read must not depend on
// when, or on which records were decoded into the sample before.
#include <gtest/gtest.h>

#include <string>

#include "logdata/DecodedSample.h"
#include "device/LogRecord.h"
#include "logdata/Channels.h"
#include "unit/logdata/LogTestRecords.h"

namespace dornick {
namespace {

using testing::Bytes;
using testing::MakeRecord;
using testing::Padded;

// Every field non-zero, so that anything left over from it would show.
Bytes RecordA() {
    // From offset 3 to the end of the record every byte is 0x11, so each field has a non-zero
    // value that would show if it leaked into a later record.
    return Padded(MakeRecord(true, {{3, Bytes(52, 0x11)}}));
}

Bytes RecordB() {
    // Each pair is an offset and big-endian bytes: 0x1F40 at offset 7 reads as 8000 RPM, and
    // 0x0041/0x0007 at offset 51 read as time "65.007". The 7 at offset 3 is ECU type 7, followed
    // by firmware "2.35".
    return Padded(MakeRecord(true, {{3, {7, 0x02, 0x35}},
                                    {7, {0x1F, 0x40}},
                                    {26, {0x00, 0x00, 0x3E, 0x80}},
                                    {43, {0x23}},
                                    {47, {0x03, 0xFF}},
                                    {51, {0, 65, 0, 7}}}));
}

// Decodes at offset 0 with a default calibration. The ASSERT only ends this helper, not the
// calling test.
void DecodeInto(const Bytes& data, DecodedSample& s) {
    uint8_t type = 0;
    ASSERT_TRUE(DecodeLogRecord(data, 0, AnalogCalibration{}, s, type));
}

// Decodes RecordA into s without reading any of its texts, then decodes RecordB. Every text must
// then equal that of a sample that only ever saw RecordB.
TEST(LazyTexts, UnreadTextsOfTheRecordBeforeDoNotShow) {
    DecodedSample fresh;
    DecodeInto(RecordB(), fresh);

    DecodedSample s;
    DecodeInto(RecordA(), s);
    DecodeInto(RecordB(), s);
    EXPECT_EQ(s.channelText[kChannelRpm], "8000");
    EXPECT_EQ(s.channelText[kChannelInjector1Pulsewidth], "1.00");
    EXPECT_EQ(s.channelText[kChannelPrimePulse], "3.5");
    EXPECT_EQ(s.channelText[kChannelAnalog1], "4.31");
    EXPECT_EQ(s.channelText[kChannelStepperValue], "0");
    EXPECT_EQ(s.sampleTimeText, "65.007");
    EXPECT_EQ(s.ecuTypeText, "ECU Type: 2009-2011 Yamaha Grizzly 700");
    EXPECT_EQ(s.firmwareText, "ECU Firmware Version: 2.35");
    for (int ch = 1; ch < kChannelCount; ++ch) EXPECT_EQ(s.channelText[ch], fresh.channelText[ch]);
}

// A short record decoded over an unread full one must show "0" on every full-only channel, not
// RecordA's values; 0x03E8 is 1000 RPM.
TEST(LazyTexts, ShortRecordAfterAnUnreadFullOneShowsZeros) {
    DecodedSample s;
    DecodeInto(RecordA(), s);
    DecodeInto(Padded(MakeRecord(false, {{7, {0x03, 0xE8}}})), s);
    EXPECT_EQ(s.channelText[kChannelRpm], "1000");
    for (int ch = kFirstFullOnlyChannel; ch < kChannelCount; ++ch)
        EXPECT_EQ(s.channelText[ch], "0") << ch;
}

// Texts assigned or appended to before being read stand in for the pending ones until the next
// decode. After ClearSampleTexts with kClearFullTexts, the typed RPM and the decoded analog text
// remain, while prime pulse reads "0" even though it was appended to.
TEST(LazyTexts, WrittenTextsReplacePendingOnesUntilTheNextDecode) {
    DecodedSample s;
    DecodeInto(RecordB(), s);
    // Copied before any text is read, so the copy must keep its own pending texts however s is
    // changed afterwards.
    const DecodedSample copy = s;  // nothing read yet
    s.channelText[kChannelRpm] = "typed";
    s.channelText[kChannelPrimePulse] += "!";
    s.sampleTimeText = "now";
    s.ecuTypeText.assign(2, 'e');
    ClearSampleTexts(s, kClearFullTexts);
    EXPECT_EQ(s.channelText[kChannelRpm], "typed");
    EXPECT_EQ(s.channelText[kChannelPrimePulse], "0");
    EXPECT_EQ(s.channelText[kChannelAnalog1], "4.31");
    EXPECT_EQ(s.sampleTimeText, "now");
    EXPECT_STREQ(s.ecuTypeText.c_str(), "ee");

    // A new decode replaces the texts written by hand.
    DecodeInto(RecordA(), s);
    EXPECT_NE(s.channelText[kChannelRpm], "typed");
    EXPECT_NE(s.sampleTimeText, "now");
    // The copy kept its own pending texts.
    EXPECT_EQ(copy.channelText[kChannelRpm], "8000");
    EXPECT_EQ(copy.channelText[kChannelPrimePulse], "3.5");
    EXPECT_EQ(copy.sampleTimeText, "65.007");
}

}  // namespace
}  // namespace dornick
