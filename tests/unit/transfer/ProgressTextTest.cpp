// What the progress bar says: its percentage, and once a few seconds of pace are known, about
// how long is left.
#include <gtest/gtest.h>

#include "transfer/ProgressText.h"

using namespace dornick;

TEST(ProgressText, PercentThenTimeLeftOnceThePaceIsKnown) {
    ProgressText p;
    p.start(1000, 0, 1000);
    EXPECT_EQ("0%", p.at(1500, 0));  // waiting for the device: no pace yet
    EXPECT_EQ("10%", p.at(2000, 100));
    EXPECT_EQ("20%", p.at(4000, 200));  // two seconds of pace: not yet
    // 300 units in 3 s since the bar first moved: 600 left take 6 s.
    EXPECT_EQ("40% - about 6 s left", p.at(5000, 400));
    EXPECT_EQ("100%", p.at(9000, 1000));
    // A new range counts afresh.
    p.start(10000, 0, 50);
    EXPECT_EQ("50%", p.at(10100, 25));
}

TEST(ProgressText, EmptyOrInvertedRangesSayNothing) {
    ProgressText p;
    p.start(0, 0, 0);
    EXPECT_EQ("", p.at(5000, 0));
    p.start(0, 10, 5);
    EXPECT_EQ("", p.at(5000, 7));
}

TEST(ProgressText, DurationsReadAsPeopleSayThem) {
    struct Case {
        int64_t ms;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "0 s"}, Case{1, "1 s"}, Case{44'100, "45 s"}, Case{60'000, "1 min"},
          Case{127'000, "2 min 10 s"}, Case{599'000, "10 min"}, Case{14 * 60'000 + 1, "15 min"},
          Case{65 * 60'000, "1 h 5 min"}}) {
        EXPECT_EQ(c.text, DurationText(c.ms)) << c.ms;
    }
}

// Work whose steps differ in cost: the bar shows its own positions, the time left goes by the
// work's measure.
TEST(ProgressText, TimeLeftGoesByTheWorkWhenItHasAMeasure) {
    ProgressText p;
    p.start(0, 0, 1000, 3000);
    EXPECT_EQ("10%", p.at(1000, 100, 400));
    // 1200 of work in 3 s since the bar first moved: the 1400 left take 3.5 s, although the
    // bar has only half its way behind it.
    EXPECT_EQ("50% - about 4 s left", p.at(4000, 500, 1600));
}
