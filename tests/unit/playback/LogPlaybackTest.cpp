// Playing back logs as the file holds them: a log without records says so.
#include "PlaybackFixture.h"

using namespace dornick;
using namespace dornick::test;

using LogPlayback = PlaybackFixture;

// Stop right after Start writes a log of one empty page: it has no records and no times, and
// the logs around it keep theirs.
TEST_F(LogPlayback, ALogWithoutRecordsShowsNoTimes) {
    const std::string path = writeLog("three logs.ltl", LogFile({3, 0, 2}, 65));
    at(100, [&] {
        load(path);
        EXPECT_EQ("65.000 sec", text(pb::kStartTime));
        EXPECT_EQ("67.002 sec", text(pb::kEndTime));
        choose(pb::kSelectLog, 1);
        EXPECT_EQ("no records", text(pb::kStartTime));
        EXPECT_EQ("", text(pb::kEndTime));
        choose(pb::kSelectLog, 2);
        EXPECT_EQ("65.000 sec", text(pb::kStartTime));
        EXPECT_EQ("66.001 sec", text(pb::kEndTime));
    });
    run();
    EXPECT_TRUE(boxes().empty());
}
