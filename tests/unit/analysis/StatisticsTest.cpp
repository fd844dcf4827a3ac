// Statistics of a log against numbers computed here from the fields the records were made of:
// plain and time-weighted means, the time in bands, error codes with their first and last time;
// a short log, a damaged file, a log of one record and an empty log.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "AnalysisTestLogs.h"
#include "analysis/ChannelCatalogue.h"
#include "analysis/FieldTally.h"
#include "analysis/Statistics.h"

using namespace dornick;
using namespace dornick::analysis;
using namespace dornick::test;

namespace {

const ChannelStatistics& Channel(const LogStatistics& s, const std::string& name) {
    for (const ChannelStatistics& c : s.channels)
        if (c.name == name) return c;
    ADD_FAILURE() << "no channel " << name;
    static const ChannelStatistics none;
    return none;
}

LogRecordFields Rpm(uint16_t rpm) {
    LogRecordFields f;
    f.rpm = rpm;
    return f;
}

}  // namespace

TEST(Statistics, MatchTheRecordsFieldsOverARide) {
    const std::vector<LogRecordFields> ride = Ride(500);
    AnalysedFile file({{true, ride}});
    const LogStatistics s = ComputeStatistics(file.log());

    // Every record is 100 ms apart, the last standing for the interval before it.
    double sum = 0, squares = 0, lo = 1e9, hi = -1e9;
    for (const LogRecordFields& f : ride) {
        const double tps = f.throttlePosition / 10.0;
        sum += tps;
        squares += tps * tps;
        lo = std::min(lo, tps);
        hi = std::max(hi, tps);
    }
    const double mean = sum / 500;
    const ChannelStatistics& tps = Channel(s, "tps");
    EXPECT_EQ(500u, tps.count);
    EXPECT_NEAR(lo, tps.min, 1e-4);
    EXPECT_NEAR(hi, tps.max, 1e-4);
    EXPECT_NEAR(mean, tps.mean, 1e-4);
    EXPECT_NEAR(std::sqrt(squares / 500 - mean * mean), tps.stddev, 1e-3);
    EXPECT_NEAR(mean, tps.timeMean, 1e-4);  // equal intervals: equal weights
    EXPECT_NEAR(50.0, s.seconds, 1e-3);
    EXPECT_EQ(500u, s.validRecords);
    EXPECT_EQ("ECU Firmware Version: 2.3", s.firmwareText);

    // Seconds in the throttle's bands (below 5, 5-25, 25-50, 50-75, 75-90, 90 and above).
    const double edges[] = {5, 25, 50, 75, 90};
    double expected[6] = {};
    for (const LogRecordFields& f : ride) {
        const float tpsValue = static_cast<float>(f.throttlePosition) / 10.0f;
        int b = 0;
        while (b < 5 && tpsValue >= edges[b]) ++b;
        expected[b] += 0.1;
    }
    ASSERT_EQ(6u, tps.bands.size());
    for (int b = 0; b < 6; ++b) EXPECT_NEAR(expected[b], tps.bands[b].seconds, 1e-3) << b;

    // Error code 2 in records 10-19.
    ASSERT_EQ(1u, s.errors.size());
    EXPECT_EQ(2, s.errors[0].code);
    EXPECT_EQ(10u, s.errors[0].samples);
    EXPECT_EQ(1000u, s.errors[0].firstMs);
    EXPECT_EQ(1900u, s.errors[0].lastMs);
}

TEST(Statistics, TheTimeMeanWeighsEachSampleByTheTimeItStandsFor) {
    // 1000 rpm for 0.1 s, 2000 for 0.1 s, 3000 for 0.2 s; a pause of 10 s after 6000, which
    // counts as the interval before it (0.2 s), and the last record as well.
    AnalysedFile file({{true,
                        {At(0, Rpm(1000)), At(100, Rpm(2000)), At(200, Rpm(3000)),
                         At(400, Rpm(6000)), At(10400, Rpm(6000))}}});
    const LogStatistics stats = ComputeStatistics(file.log());
    const ChannelStatistics& rpm = Channel(stats, "rpm");
    const double weighted = (1000 * 0.1 + 2000 * 0.1 + 3000 * 0.2 + 6000 * 0.2 + 6000 * 0.2) / 0.8;
    EXPECT_NEAR(weighted, rpm.timeMean, 1e-2);
    EXPECT_NEAR(3600.0, rpm.mean, 1e-6);
    // Bands: below 1000 none; 1000-2000 0.1 s; 2000-3000 0.1 s; 3000-4000 0.2 s; 6000-7000 0.4 s.
    EXPECT_NEAR(0.0, rpm.bands[0].seconds, 1e-6);
    EXPECT_NEAR(0.1, rpm.bands[1].seconds, 1e-6);
    EXPECT_NEAR(0.2, rpm.bands[3].seconds, 1e-6);
    EXPECT_NEAR(0.4, rpm.bands[6].seconds, 1e-6);
}

TEST(Statistics, AShortLogHasNoFullRecordChannelsAndNoErrorCodes) {
    AnalysedFile file({{false, Ride(30)}});
    const LogStatistics s = ComputeStatistics(file.log());
    EXPECT_FALSE(s.full);
    EXPECT_EQ(14u, s.channels.size());  // channels 1-14
    for (const ChannelStatistics& c : s.channels) EXPECT_NE("lean-ve", c.name);
    EXPECT_TRUE(s.errors.empty());
}

TEST(Statistics, OneRecordAndAnEmptyLogGiveNumbersNotNonsense) {
    LogRecordFields one = Rpm(4321);
    AnalysedFile file({{true, {one}}, {true, {}}, {true, Ride(3)}});
    ASSERT_EQ(3u, file.data.logs.size());
    const LogStatistics single = ComputeStatistics(file.log(0));
    const ChannelStatistics& rpm = Channel(single, "rpm");
    EXPECT_EQ(1u, rpm.count);
    EXPECT_EQ(4321.0, rpm.mean);
    EXPECT_EQ(4321.0, rpm.timeMean);  // no interval: the plain mean
    EXPECT_EQ(0.0, rpm.stddev);
    EXPECT_EQ(0.0, single.seconds);

    const LogStatistics empty = ComputeStatistics(file.log(1));
    EXPECT_EQ(0u, empty.validRecords);
    for (const ChannelStatistics& c : empty.channels) EXPECT_EQ(0u, c.count) << c.name;
}

TEST(Statistics, ADamagedFileIsReadAsFarAsItGoes) {
    const std::vector<unsigned char> bytes = LogFileBytes({{true, Ride(100)}});
    std::vector<unsigned char> damaged = bytes;
    // A flipped byte in record 3's span fails its CRC; the file is cut in its last page.
    damaged[2 + 3 * 55 + 8] ^= 0x40;
    damaged.resize(damaged.size() - 100);
    TempDir dir;
    const std::string path = dir.file("cut.ltl", std::string(damaged.begin(), damaged.end()));
    AnalysisData data;
    std::string error;
    ASSERT_TRUE(LoadForAnalysis(path, {}, data, error)) << error;
    ASSERT_EQ(1u, data.logs.size());
    // 528-byte pages hold 9 full records: 11 whole pages (99 records) remain, record 3 fails.
    EXPECT_EQ(99, data.logs[0].records);
    EXPECT_EQ(98u, data.logs[0].size());
    const std::vector<float>* rpm = data.logs[0].find("rpm");
    ASSERT_NE(nullptr, rpm);
    for (float v : *rpm) EXPECT_GE(v, 1000.0f);

    // A view that reads a few channels alone gets the same samples, the damaged one left out.
    AnalysisRequest few;
    few.columns = {"rpm", "tps", "lean-ve"};
    AnalysisData some;
    ASSERT_TRUE(LoadForAnalysis(path, few, some, error)) << error;
    EXPECT_EQ(data.logs[0].timeMs, some.logs[0].timeMs);
    for (const char* name : {"rpm", "tps", "lean-ve"}) {
        ASSERT_NE(nullptr, some.logs[0].find(name)) << name;
        EXPECT_EQ(*data.logs[0].find(name), *some.logs[0].find(name)) << name;
    }
    EXPECT_EQ(nullptr, some.logs[0].find("ect"));

    // The statistics alone count the same samples.
    AnalysisRequest alone;
    alone.statisticsOnly = true;
    AnalysisData bare;
    ASSERT_TRUE(LoadForAnalysis(path, alone, bare, error)) << error;
    const LogStatistics s = ComputeStatistics(bare.logs[0]);
    EXPECT_EQ(98u, s.validRecords);
    EXPECT_EQ(98u, Channel(s, "rpm").count);
    EXPECT_GE(Channel(s, "rpm").min, 1000.0);

    const std::string junk = dir.file("junk.ltl", "not a log");
    EXPECT_FALSE(LoadForAnalysis(junk, {}, data, error));
    EXPECT_NE(std::string::npos, error.find("Log File Corrupt or Invalid Type."));
}

namespace {

// Equal but for the rounding of sums taken in another order (and of weights kept as floats in
// the columns).
void ExpectClose(double expected, double actual, const char* what) {
    EXPECT_NEAR(expected, actual, 1e-7 * std::max(1.0, std::fabs(expected))) << what;
}

void ExpectSameStatistics(const ChannelStatistics& expected, const ChannelStatistics& actual) {
    EXPECT_EQ(expected.count, actual.count);
    EXPECT_EQ(expected.min, actual.min);
    EXPECT_EQ(expected.max, actual.max);
    ExpectClose(expected.mean, actual.mean, "mean");
    ExpectClose(expected.stddev, actual.stddev, "stddev");
    ExpectClose(expected.timeMean, actual.timeMean, "time mean");
    ASSERT_EQ(expected.bands.size(), actual.bands.size());
    for (std::size_t b = 0; b < actual.bands.size(); ++b)
        ExpectClose(expected.bands[b].seconds, actual.bands[b].seconds, "band");
}

// A ride with a pause and a clock that goes back (weights that are not the plain interval),
// values on band edges (throttle at 5 %, enrichment at 0.05 ms, which no float is exactly),
// adjustments below and above zero, and error codes.
ChannelStatistics SummaryOf(const ChannelInfo& c, const ChannelSums& sums) {
    return SummariseSums(c.name, sums, c.bandEdges);
}

std::vector<LogRecordFields> EdgyRide() {
    std::vector<LogRecordFields> ride = Ride(300);
    for (std::size_t i = 0; i < ride.size(); ++i) {
        if (i % 7 == 0) ride[i].throttlePosition = 50;
        ride[i].accelEnrichment = i % 3 == 0 ? 800 : static_cast<int32_t>(i * 97);
        ride[i].timingAdjust = static_cast<int8_t>(static_cast<int>(i % 5) - 2);
        ride[i].injector1VeAdjust = static_cast<int8_t>(-static_cast<int>(i % 120));
        ride[i].analog1Raw = static_cast<uint16_t>(i * 211 % 1024);
    }
    ride[120] = At(60000, ride[120]);
    ride[200] = At(1000, ride[200]);
    return ride;
}

}  // namespace

TEST(Statistics, SumsTakenWhileDecodingEqualThoseOfTheColumns) {
    const std::vector<LogRecordFields> ride = EdgyRide();
    AnalysedFile whole({{true, ride}});
    const LogColumns& log = whole.log();
    ASSERT_NE(nullptr, log.tally);  // every channel was asked for: the sums taken as it was read

    // The statistics alone keep no column and come to the same.
    AnalysisRequest alone;
    alone.statisticsOnly = true;
    AnalysedFile bare({{true, ride}}, alone);
    ASSERT_NE(nullptr, bare.log().tally);
    EXPECT_EQ(0u, bare.log().size());
    for (const std::vector<float>& column : bare.log().decoded) EXPECT_TRUE(column.empty());
    EXPECT_TRUE(bare.log().weight.empty());

    LogColumns columnsOnly = log;  // the same columns, summed in a second pass
    columnsOnly.tally = nullptr;
    const LogStatistics fromColumns = ComputeStatistics(columnsOnly);
    for (const LogStatistics& s : {ComputeStatistics(log), ComputeStatistics(bare.log())}) {
        EXPECT_EQ(fromColumns.validRecords, s.validRecords);
        EXPECT_EQ(fromColumns.startMs, s.startMs);
        EXPECT_EQ(fromColumns.endMs, s.endMs);
        ExpectClose(fromColumns.seconds, s.seconds, "seconds");
        ASSERT_EQ(fromColumns.errors.size(), s.errors.size());
        for (std::size_t e = 0; e < s.errors.size(); ++e) {
            EXPECT_EQ(fromColumns.errors[e].code, s.errors[e].code);
            EXPECT_EQ(fromColumns.errors[e].samples, s.errors[e].samples);
            EXPECT_EQ(fromColumns.errors[e].firstMs, s.errors[e].firstMs);
            EXPECT_EQ(fromColumns.errors[e].lastMs, s.errors[e].lastMs);
        }
        ASSERT_EQ(DecodedChannels().size(), s.channels.size());
        for (std::size_t c = 0; c < s.channels.size(); ++c) {
            SCOPED_TRACE(s.channels[c].name);
            EXPECT_EQ(fromColumns.channels[c].name, s.channels[c].name);
            ExpectSameStatistics(fromColumns.channels[c], s.channels[c]);
        }
    }

    // A view's decode of a few channels takes no sums.
    AnalysisRequest few;
    few.columns = {"rpm"};
    EXPECT_EQ(nullptr, AnalysedFile({{true, ride}}, few).log().tally);
}

TEST(Statistics, ATallyFoldedOftenComesToTheSameSums) {
    // Folded after every record, every 7 and once at the end; full records and short ones.
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "short");
        const std::vector<LogRecordFields> ride = EdgyRide();
        std::vector<LogSums> sums;
        for (const std::size_t every : {std::size_t{1}, std::size_t{7}, FieldTally::kMaxFold}) {
            FieldTally tally({}, every);
            tally.begin(full);
            for (std::size_t i = 0; i < ride.size(); ++i) {
                const std::vector<unsigned char> record = BuildLogRecord(ride[i], full);
                tally.add(record.data(), static_cast<uint32_t>(i * 100), i % 2 ? 100 : 250);
            }
            sums.push_back(tally.finish());
        }
        for (const LogSums& s : sums) {
            EXPECT_EQ(ride.size(), s.records);
            EXPECT_EQ(150u * 100 + 150u * 250, s.milliseconds);
            for (const ChannelInfo& c : DecodedChannels()) {
                SCOPED_TRACE(c.name);
                const std::optional<ChannelSums>& once = sums.back().channels[static_cast<std::size_t>(c.index)];
                const std::optional<ChannelSums>& these = s.channels[static_cast<std::size_t>(c.index)];
                ASSERT_EQ(full || !c.fullOnly, these.has_value());
                if (!these) continue;
                ExpectSameStatistics(SummaryOf(c, *once), SummaryOf(c, *these));
            }
        }
    }
}
