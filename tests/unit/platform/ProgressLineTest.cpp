// A dialog's texts and bar as the terminal shows them: a block drawn again in place on a
// terminal, readable lines in a log; a block that other output ended is not drawn again until
// something of it changes; a rate counts what it names.
#include <gtest/gtest.h>

#include "platform/ui/terminal/ProgressLine.h"

using namespace dornick::ui;

namespace {
// Places as a progress window has them: two lines, then the bar.
constexpr int kLine1 = 18, kLine2 = 36, kBar = 62;
}  // namespace

TEST(ProgressLine, PlainLinesGiveEachKindOfStatusOnceAndEveryTenth) {
    ProgressLine line(false, 80, "bytes");
    line.setBar(kBar, false);
    std::string out;
    line.setStatus(kLine1, "Erasing ECU memory...");
    out += line.take(0);
    line.setRange(0, 1000);
    for (int i = 0; i <= 10; ++i) {
        line.setStatus(kLine1, "Writing page " + std::to_string(i));
        line.setPos(i * 100, i * 1000);
        line.setBarText(std::to_string(i * 10) + "%");
        out += line.take(i * 1000);
    }
    line.setStatus(kLine1, "Successfully programmed ECU");
    out += line.end(11000);
    EXPECT_EQ(
        "Erasing ECU memory...\n"
        "Writing page 0\n"
        "  10% (100 B/s)\n"
        "  20% (100 B/s)\n  30% (100 B/s)\n  40% (100 B/s)\n  50% (100 B/s)\n"
        "  60% (100 B/s)\n  70% (100 B/s)\n  80% (100 B/s)\n  90% (100 B/s)\n"
        "  100% (100 B/s)\n"
        "Successfully programmed ECU\n",
        out);
}

TEST(ProgressLine, PlainLinesKeepAStatusReplacedBeforeItWasPrinted) {
    // A busy machine may take the lines late: every step is in the log all the same, in the
    // order it came, and a text that was printed and comes back is not news.
    ProgressLine line(false, 80, "bytes");
    line.setBar(kBar, false);
    line.setStatus(kLine1, "Uploading ECU Firmware");
    line.setStatus(kLine2, "Enabling programming mode...");
    line.setStatus(kLine2, "Erasing ECU memory...");
    line.setStatus(kLine2, "Writing page 0");
    line.setStatus(kLine2, "Writing page 1");
    std::string out = line.take(0);
    line.setStatus(kLine1, "Uploading ECU Firmware");
    out += line.end(100);
    EXPECT_EQ("Uploading ECU Firmware\nEnabling programming mode...\nErasing ECU memory...\nWriting page 0\n", out);
}

TEST(ProgressLine, BlockIsDrawnInPlaceInTheWindowsOrderAndThrottled) {
    ProgressLine line(true, 40, "blocks");
    line.setBar(kBar, false);
    line.setRange(0, 200);
    line.setPos(50, 0);
    line.setBarText("25% - about 3 s left");
    line.setStatus(kLine1, "Retrieving Live Tuner log files ...");
    line.setStatus(kLine2, "Progress: 25.0%");
    // Each line whole up to the terminal's width, the bar where the window has it.
    EXPECT_EQ(
        "\rRetrieving Live Tuner log files ...\033[K\n"
        "Progress: 25.0%\033[K\n"
        "[######------------------] 25% - about \033[K",
        line.take(0));
    // Within the redraw period nothing is drawn, unless forced.
    line.setPos(60, 50);
    EXPECT_EQ("", line.take(50));
    line.setPos(100, 2000);
    line.setBarText("50%");
    line.setStatus(kLine2, "Progress: 50.0%");
    EXPECT_EQ(
        "\r\033[2ARetrieving Live Tuner log files ...\033[K\n"
        "Progress: 50.0%\033[K\n"
        "[############------------] 50%, 25.0 bl\033[K",
        line.take(2000));
    // A line gone: the block gets shorter, what stood below is cleared.
    line.setStatus(kLine1, "");
    EXPECT_EQ(0u, line.take(3000).find("\r\033[2AProgress: 50.0%\033[K\n[#"));
}

// Other output ends the block at its latest state; it is not drawn again (no bar reappears
// under a message) until something of it changes, and then as a new block below.
TEST(ProgressLine, EndedBlockComesBackOnlyWhenItChanges) {
    ProgressLine line(true, 80, "bytes");
    line.setBar(kBar, false);
    line.setRange(0, 100);
    line.setPos(40, 0);
    line.setBarText("40% - about 4 min left");
    line.take(0);
    line.setPos(100, 500);
    line.setBarText("100%");
    const std::string ended = line.end(510);
    EXPECT_NE(std::string::npos, ended.find("[########################] 100%")) << ended;
    EXPECT_EQ('\n', ended.back());
    EXPECT_EQ("", line.end(520));
    EXPECT_EQ("", line.take(5000, true));
    line.setBarText("100%");
    EXPECT_EQ("", line.take(6000, true));
    line.setStatus(kLine1, "Writing ECU firmware filename ...");
    EXPECT_EQ(0u, line.take(7000).find("\rWriting ECU firmware filename ...\033[K\n[#"));
}

// A gauge (a console's log usage) has no rate and no tenths; in a pipe every change of a line
// is news.
TEST(ProgressLine, GaugeWindowWritesEveryChangeAndNoRate) {
    ProgressLine line(false, 80, "blocks");
    line.setBar(116, true);
    line.setRange(256, 4096);
    line.setStatus(10, "Current State: Logging");
    line.setStatus(104, "Log usage: 1.2%");
    line.setPos(300, 0);
    std::string out = line.take(0);
    line.setStatus(104, "Log usage: 1.3%");
    line.setPos(310, 5000);
    out += line.take(5000);
    EXPECT_EQ("Current State: Logging\nLog usage: 1.2%\nLog usage: 1.3%\n", out);
    EXPECT_EQ("", line.rateText(5000));
}

// The rate counts what its unit names: a count the dialog gives rather than the bar's scaled
// position.
TEST(ProgressLine, RateCountsTheGivenCount) {
    ProgressLine line(true, 80, "records");
    line.setRange(0, 50000);
    line.setPos(0, 0);
    line.setCount(0, 0);
    line.setPos(25000, 2000);
    line.setCount(1'000'000, 2000);
    EXPECT_EQ("500 k records/s", line.rateText(2000));
    line.setCount(1'004'000, 2000);
    line.setRange(0, 100);
    line.setPos(10, 3000);
    line.setPos(20, 4000);
    EXPECT_EQ("10.0 records/s", line.rateText(4000));
}

TEST(ProgressLine, PercentAgreesWithOneDecimal) {
    struct Case {
        int64_t done, span;
        int percent;
    };
    for (const Case& c : {Case{264, 1000, 26}, Case{2696, 10000, 27}, Case{2694, 10000, 26},
                          Case{9996, 10000, 100}, Case{0, 0, 0}, Case{-5, 10, 0}, Case{20, 10, 100}})
        EXPECT_EQ(c.percent, PercentOf(c.done, c.span)) << c.done << "/" << c.span;
}

TEST(ProgressLine, ShapeIgnoresNumbers) {
    EXPECT_EQ(TextShape("Writing page 12"), TextShape("Writing page 3"));
    EXPECT_EQ(TextShape("Progress: 12.5%"), TextShape("Progress: 100.0%"));
    EXPECT_NE(TextShape("Writing page 1"), TextShape("Erasing page 1"));
    EXPECT_EQ("Version #.", TextShape("Version 1.1."));
}
