// Derived channels: definitions refused with where and why, values computed per sample, a
// division by zero left out of the statistics, and one derived channel built on another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AnalysisTestLogs.h"
#include "analysis/ChannelCatalogue.h"
#include "analysis/DerivedChannels.h"
#include "analysis/Statistics.h"
#include "logdata/DecodedSample.h"

using namespace dornick;
using namespace dornick::analysis;
using namespace dornick::test;

// Each case gives a text, the position its error must report and a piece of its message. Positions
// count characters from 0: in "load = map * throttle" position 13 is where the unknown "throttle"
// starts, and in "load = map ** 2" position 12 is the second '*'. For "lambda analog1 / 14.7" (21
// characters), "load =" (6) and "load = map * (tps" (17), the position is the end of the text. An
// empty `says` matches any message, because find("") returns 0.
TEST(DerivedChannels, BadDefinitionsAreRefusedWithWhereAndWhy) {
    struct Case {
        const char* text;
        std::size_t position;
        const char* says;
    };
    const Case cases[] = {
        {"lambda analog1 / 14.7", 21, "name = expression"},
        {"2x = rpm", 0, "not a name"},
        {"rpm = tps * 2", 0, "already a channel"},
        {"load =", 6, "missing"},
        {"load = map * throttle", 13, "throttle"},
        {"load = map * (tps", 17, ""},
        {"load = map ** 2", 12, ""},
    };
    for (const Case& c : cases) {
        DerivedChannel d;
        DefinitionError e;
        // No earlier definitions are passed, so "rpm" clashes only with the decoded channel of
        // that name.
        EXPECT_FALSE(ParseDerivedChannel(c.text, {}, d, e)) << c.text;
        EXPECT_EQ(c.position, e.position) << c.text << ": " << e.message();
        EXPECT_NE(std::string::npos, e.message().find(c.says)) << e.message();
    }
}

TEST(DerivedChannels, ValuesFollowTheExpressionSampleBySample) {
    std::vector<DerivedChannel> defs;
    // Each definition is parsed against those before it, so "rich" can read "lambda".
    for (const char* text : {"lambda = analog1 / 14.7", "load = map * tps / 100",
                             "rich = lambda < 0.1", "inverse = 1 / (tps - tps)",
                             "lean = lean_ve * 2"}) {
        DerivedChannel d;
        DefinitionError e;
        ASSERT_TRUE(ParseDerivedChannel(text, defs, d, e)) << text << ": " << e.message();
        defs.push_back(d);
    }
    AnalysisRequest request;
    // Only "lambda" is asked for as a column, yet all five derived channels must come out.
    request.columns = {"lambda"};
    request.derived = defs;
    const std::vector<LogRecordFields> ride = Ride(50);
    AnalysedFile file({{true, ride}}, request);
    const LogColumns& log = file.log();
    ASSERT_EQ(5u, log.derived.size());
    for (std::size_t i = 0; i < ride.size(); ++i) {
        // Fields are stored in tenths: a manifoldPressure of 1000 and a throttlePosition of 500
        // give 100 × 50 / 100 = 50 for "load". The analog input is scaled to 0-5 V first.
        const double volts = ScaleAnalog(ride[i].analog1Raw, 0, 5);
        EXPECT_NEAR(volts / 14.7, (*log.find("lambda"))[i], 1e-5);
        EXPECT_NEAR(ride[i].manifoldPressure / 10.0 * (ride[i].throttlePosition / 10.0) / 100,
                    (*log.find("load"))[i], 1e-3);
        EXPECT_EQ(volts / 14.7 < 0.1 ? 1.0f : 0.0f, (*log.find("rich"))[i]);
        // Here tps - tps is 0 for every sample, and the division comes out NaN, never a finite
        // value.
        EXPECT_TRUE(std::isnan((*log.find("inverse"))[i]));
        EXPECT_EQ(2.0f * ride[i].leanVe, (*log.find("lean"))[i]);
    }
    // A channel of no finite value is listed, with no value counted.
    const LogStatistics s = ComputeStatistics(log);
    // The "inverse" channel must still be listed among the statistics, with a count of 0.
    const auto inverse = std::find_if(s.channels.begin(), s.channels.end(),
                                      [](const ChannelStatistics& c) { return c.name == "inverse"; });
    ASSERT_NE(s.channels.end(), inverse);
    EXPECT_EQ(0u, inverse->count);
}

TEST(DerivedChannels, StatisticsAloneStillEvaluateThemOverEveryRecord) {
    // The statistics keep no column of their own: a derived channel gets those it reads, and
    // one that reads none (a constant, alone or not) still has a value for every record.
    const std::vector<LogRecordFields> ride = Ride(40);
    // The expected mean of "load" is this sum over 40 records, divided by 40 further down.
    double load = 0;
    for (const LogRecordFields& f : ride) load += f.manifoldPressure / 10.0 * (f.throttlePosition / 10.0) / 100;
    // The first round reads map and tps through "load"; the second reads no decoded channel at
    // all.
    for (const std::vector<const char*>& texts :
         {std::vector<const char*>{"load = map * tps / 100", "five = 5"}, std::vector<const char*>{"five = 5"}}) {
        SCOPED_TRACE(texts.front());
        std::vector<DerivedChannel> defs;
        for (const char* text : texts) {
            DerivedChannel d;
            DefinitionError e;
            ASSERT_TRUE(ParseDerivedChannel(text, defs, d, e)) << text << ": " << e.message();
            defs.push_back(d);
        }
        AnalysisRequest request;
        request.statisticsOnly = true;
        request.derived = defs;
        AnalysedFile file({{true, ride}}, request);
        const LogStatistics s = ComputeStatistics(file.log());
        // Derived channels follow the decoded ones in the order they were defined, so "five" is
        // last and "load" is next to last.
        ASSERT_EQ(DecodedChannels().size() + defs.size(), s.channels.size());
        const ChannelStatistics& five = s.channels.back();
        EXPECT_EQ(40u, five.count);
        EXPECT_EQ(5.0, five.mean);
        if (defs.size() == 2) {
            const ChannelStatistics& l = s.channels[s.channels.size() - 2];
            EXPECT_EQ("load", l.name);
            EXPECT_EQ(40u, l.count);
            EXPECT_NEAR(load / 40, l.mean, 1e-3);
        }
        // Only map and tps are read, so no rpm column is kept even though the statistics list
        // every decoded channel.
        EXPECT_EQ(nullptr, file.log().find("rpm"));  // read by none of them: not kept
    }
}
