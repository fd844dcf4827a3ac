// The terminal's progress line: a bar drawn again in place on a terminal, readable lines in a
// log.
#include <gtest/gtest.h>

#include "platform/ui/terminal/ProgressLine.h"

using namespace dornick::ui;

TEST(ProgressLine, PlainLinesGiveEachKindOfStatusOnceAndEveryTenth) {
    ProgressLine line(false, 80, "bytes");
    std::string out;
    line.setStatus(7007, "Erasing ECU memory...");
    out += line.take(0);
    line.setRange(0, 1000);
    for (int i = 0; i <= 10; ++i) {
        line.setStatus(7007, "Writing page " + std::to_string(i));
        line.setPos(i * 100, i * 1000);
        line.setBarText(std::to_string(i * 10) + "%");
        out += line.take(i * 1000);
    }
    line.setStatus(7007, "Successfully programmed ECU");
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

TEST(ProgressLine, RedrawnLineFitsTheTerminalAndIsThrottled) {
    ProgressLine line(true, 40, "blocks");
    line.setRange(0, 200);
    line.setPos(50, 0);
    line.setBarText("25% - about 3 s left");
    line.setStatus(7007, "Retrieving Live Tuner log files ...");
    const std::string first = line.take(0);
    EXPECT_EQ("\r[######------------------] 25% - about \033[K", first);
    // Within the redraw period nothing is drawn, unless forced.
    line.setPos(60, 50);
    EXPECT_EQ("", line.take(50));
    line.setPos(100, 2000);
    line.setBarText("50%");
    EXPECT_EQ("\r[############------------] 50%, 25.0 bl\033[K", line.take(2000));
    // Before other output the line is brought up to date, even within the redraw period, and
    // ended, so that the output starts on a fresh line; once only.
    line.setPos(150, 2050);
    line.setBarText("75%");
    const std::string ended = line.end(2060);
    EXPECT_EQ(0u, ended.find("\r[##################------] 75%")) << ended;
    EXPECT_EQ('\n', ended.back());
    EXPECT_EQ("", line.end(2070));
}

TEST(ProgressLine, ShapeIgnoresNumbers) {
    EXPECT_EQ(TextShape("Writing page 12"), TextShape("Writing page 3"));
    EXPECT_EQ(TextShape("Progress: 12.5%"), TextShape("Progress: 100.0%"));
    EXPECT_NE(TextShape("Writing page 1"), TextShape("Erasing page 1"));
    EXPECT_EQ("Version #.", TextShape("Version 1.1."));
}
