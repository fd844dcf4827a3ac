// The playback settings file: its 92 bytes, the scale texts as stored and shown again, and what
// a file from elsewhere may hold.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "playback/DecimalText.h"
#include "playback/PlaybackSettings.h"
#include "support/GermanLocale.h"
#include "support/TempDir.h"

using namespace dornick;

using Bytes = std::vector<unsigned char>;

TEST(PlaybackSettingsFile, DefaultsAreTheFirstStartBytes) {
    PlaybackSettings s;
    s.scale = {ScaleTextToStored("7.35"), ScaleTextToStored("22.39"), ScaleTextToStored("0.00"),
               ScaleTextToStored("5.00")};
    Bytes expected = {0x00, 0x00, 0x02, 0xDF, 0x00, 0x00, 0x08, 0xBF,
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF4};
    expected.resize(92, 0x00);
    EXPECT_EQ(expected, EncodeSettings(s));
}

TEST(PlaybackSettingsFile, EveryFieldInItsPlaceMostSignificantByteFirst) {
    PlaybackSettings s;
    s.scale = {-50, 1, 2, 3};
    for (int k = 1; k <= 6; ++k) s.plots.plot(k) = PlotSlot{0x123456, k + 2, -k * 10, k * 1000};
    s.plots.scalePlot = 4;
    const Bytes b = EncodeSettings(s);
    ASSERT_EQ(92u, b.size());
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xCE}), Bytes(b.begin(), b.begin() + 4));
    EXPECT_EQ((Bytes{0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xEC, 0, 0, 0x07, 0xD0}),
              Bytes(b.begin() + 28, b.begin() + 40));  // plot 2: source 4, -20, 2000
    EXPECT_EQ((Bytes{0, 0, 0, 4}), Bytes(b.begin() + 88, b.end()));

    PlaybackSettings back;
    ASSERT_TRUE(DecodeSettings(b, back));
    EXPECT_EQ(s.scale, back.scale);
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(k + 2, back.plots.plot(k).source);
        EXPECT_EQ(-k * 10, back.plots.plot(k).minimum);
        EXPECT_EQ(k * 1000, back.plots.plot(k).maximum);
        EXPECT_EQ(0u, back.plots.plot(k).colour);  // colours are not stored
    }
    EXPECT_EQ(4, back.plots.scalePlot);
}

// Only a file of exactly 92 bytes is a settings file; a source or scale plot out of range
// reads as none, so that no stored number can index outside the channels.
TEST(PlaybackSettingsFile, WhatAFileMayHold) {
    PlaybackSettings s;
    for (size_t size : {size_t{0}, size_t{91}, size_t{93}, size_t{256}})
        EXPECT_FALSE(DecodeSettings(Bytes(size, 0), s)) << size;

    Bytes b(92, 0);
    auto put = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    put(16, 25);          // plot 1: one past the last channel
    put(28, 0xFFFFFFFF);  // plot 2: -1
    put(40, 24);          // plot 3: the last channel
    put(52, 0x80000000);  // plot 4
    put(88, 7);
    ASSERT_TRUE(DecodeSettings(b, s));
    EXPECT_EQ(0, s.plots.plot(1).source);
    EXPECT_EQ(0, s.plots.plot(2).source);
    EXPECT_EQ(24, s.plots.plot(3).source);
    EXPECT_EQ(0, s.plots.plot(4).source);
    EXPECT_EQ(0, s.plots.scalePlot);
    put(88, 0xFFFFFFFF);
    ASSERT_TRUE(DecodeSettings(b, s));
    EXPECT_EQ(0, s.plots.scalePlot);
}

TEST(PlaybackSettingsFile, ScaleTextsAsStoredAndShownAgain) {
    struct Case {
        const char* typed;
        int32_t stored;
        const char* shown;
    };
    const Case cases[] = {
        {"7.35", 735, "7.35"},
        {"22.39", 2239, "22.39"},
        {"2.3", 229, "2.29"},
        {"-0.5", -50, "-0.50"},
        {"-12.999", -1299, "-12.99"},
        {"abc", 0, "0.00"},
        {"", 0, "0.00"},
        {"  5", 500, "5.00"},
        {"1e2", 10000, "100.00"},
        {"1e300", INT32_MAX, "21474836.48"},  // held at the end of the range
        {"-1e300", INT32_MIN, "-21474836.48"},
        {"nan", 0, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(c.stored, ScaleTextToStored(c.typed));
        EXPECT_EQ(c.shown, StoredToScaleText(c.stored));
    }
}

// The desktop's language does not change how numbers are read or written (in German,
// strtod stops at the point of "7.35" and printf writes "7,35").
TEST(PlaybackSettingsFile, NumbersIgnoreTheDesktopLocale) {
    test::GermanLocale german;
    if (!german.active()) GTEST_SKIP() << "no locale with a decimal comma can be had";
    EXPECT_EQ(735, ScaleTextToStored("7.35"));
    EXPECT_EQ("7.35", StoredToScaleText(735));
    EXPECT_EQ("65.007 sec", FormatDecimal("%1.3f sec", 65.007f));
}
