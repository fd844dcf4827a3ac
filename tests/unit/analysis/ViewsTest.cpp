// The numbers behind the pictures: histogram bins, the density raster of a scatter, the time
// and a channel's mean in map cells, and the difference of two runs' cells.
#include <gtest/gtest.h>

#include <cmath>

#include "AnalysisTestLogs.h"
#include "analysis/Views.h"

using namespace dornick;
using namespace dornick::analysis;
using namespace dornick::test;

namespace {

// Builds one record with only rpm, throttle and lean VE set; throttle is in tenths of a percent,
// so 1000 is 100 % (the scatter and alignment tests read it that way).
LogRecordFields RpmTps(uint16_t rpm, int16_t tps, uint8_t leanVe) {
    LogRecordFields f;
    f.rpm = rpm;
    f.throttlePosition = tps;
    f.leanVe = leanVe;
    return f;
}

}  // namespace

TEST(Histogram, BinsCoverEveryValueOnce) {
    AnalysedFile file({{true, Ride(1000)}});
    const std::vector<const LogColumns*> logs = file.data.views();
    struct Case {
        const char* channel;
        int bins;
        bool integral;
    };
    // A bin count of 0 lets MakeHistogram choose the count itself; the last flag asks for
    // whole-number bin widths, which the check below tests on the first bin.
    for (const Case& c : {Case{"rpm", 0, true}, Case{"tps", 0, false}, Case{"tps", 7, false},
                          Case{"lean-ve", 0, true}}) {
        const Histogram h = MakeHistogram(logs, c.channel, c.bins, c.integral);
        // Every channel must give at least two bins, whether the count was chosen or asked for.
        ASSERT_GE(h.counts.size(), 2u) << c.channel;
        if (c.bins) {
            EXPECT_EQ(static_cast<std::size_t>(c.bins), h.counts.size());
        }
        std::size_t total = 0;
        // Every one of the 1000 ride records must land in exactly one bin.
        for (std::size_t n : h.counts) total += n;
        EXPECT_EQ(1000u, total) << c.channel;
        if (c.integral) {
            const double width = h.edges[1] - h.edges[0];
            EXPECT_EQ(width, std::round(width)) << c.channel;
        }
    }
    // lean-ve 80..119: 40 values each 25 times.
    const Histogram lean = MakeHistogram(logs, "lean-ve", 40, false);
    // Forty bins over the forty values 80..119 put one value in each bin, so each holds 1000 / 40
    // = 25 samples.
    for (std::size_t n : lean.counts) EXPECT_EQ(25u, n);
    // An unknown channel gives no bins at all, not an error.
    EXPECT_TRUE(MakeHistogram(logs, "nothing", 0, false).counts.empty());
    // A few whole values: one bin each, the value in its middle.
    AnalysedFile few({{true, Ride(5)}});
    const Histogram h = MakeHistogram(few.data.views(), "lean-ve", 0, true);
    // Five records with lean VE 80..84 give six edges and five bins of width one; 80 sits in the
    // middle of 79.5..80.5.
    EXPECT_EQ((std::vector<double>{79.5, 80.5, 81.5, 82.5, 83.5, 84.5}), h.edges);
}

TEST(Scatter, EachPointLandsInItsPixelAndCarriesItsColour) {
    AnalysedFile file({{true,
                        {RpmTps(1000, 0, 90), RpmTps(1000, 0, 110), RpmTps(2000, 1000, 100),
                         RpmTps(1500, 500, 80)}}});
    // ScatterOf returns one set of columns per log, here x rpm, y tps and colour lean VE.
    const std::vector<ScatterColumns> cols = ScatterOf(file.data.views(), "rpm", "tps", "lean-ve");
    ASSERT_EQ(1u, cols.size());
    DensityRaster r;
    // 10 x 10 pixels over rpm 1000..2000, tps 0..100: the top row is tps 90-100.
    Rasterise(cols, {{1000, 2000}, {0, 100}}, 10, 10, r);
    EXPECT_EQ(2u, r.counts[9 * 10 + 0]);            // two at (1000, 0): bottom left
    EXPECT_FLOAT_EQ(200.0f, r.colourSum[9 * 10 + 0]);  // their lean VE, for a mean of 100
    // rpm 1500 is column (1500 - 1000) / 100 = 5; tps 50 is the sixth row from the bottom, row 9 -
    // 5 = 4 from the top.
    EXPECT_EQ(1u, r.counts[4 * 10 + 5]);            // (1500, 50)
    // The upper edge of each range is exclusive, so only three of the four points are counted.
    EXPECT_EQ(3u, r.points);  // (2000, 100) is on the far edge: outside
    EXPECT_EQ(2u, r.maxCount);
    // The colour range starts at the lowest colour value among the points, 80 here.
    EXPECT_FLOAT_EQ(80.0f, static_cast<float>(r.colour.low));

    // WindowAround pads beyond the data, so the extreme points lie strictly inside the window.
    const PlotWindow w = WindowAround(cols);
    EXPECT_LT(w.x.low, 1000);
    EXPECT_GT(w.y.high, 100);
}

TEST(MapCells, TimeAndMeanPerCellAndBlankWhereTheEngineNeverWas) {
    // 100 ms apart: three samples in (1000-1500, 0-10), one in (3000-3500, 90-100).
    AnalysedFile file({{true,
                        {At(0, RpmTps(1100, 50, 90)), At(100, RpmTps(1200, 20, 100)),
                         At(200, RpmTps(1400, 99, 110)), At(300, RpmTps(3000, 1000, 70))}}});
    const std::vector<const LogColumns*> logs = file.data.views();
    // For these samples the rpm edges come in steps of 500 and reach the highest sample, 3000.
    const std::vector<double> xEdges = DefaultCellEdges(logs, "rpm");
    const std::vector<double> yEdges = DefaultCellEdges(logs, "tps");
    // 3000 rpm is the last edge: the last bin takes it.
    EXPECT_EQ((std::vector<double>{1000, 1500, 2000, 2500, 3000}), xEdges);
    EXPECT_EQ(0.0, yEdges.front());
    EXPECT_EQ(100.0, yEdges.back());

    for (CellValue which : {CellValue::Mean, CellValue::Min, CellValue::Max}) {
        const CellTable t = ComputeCells(logs, "rpm", "tps", "lean-ve", which, xEdges, yEdges);
        const Cell& low = t.at(0, 0);
        // The three low samples, 100 ms apart, add up to 0.3 s in the cell.
        EXPECT_NEAR(0.3, low.seconds, 1e-6);
        EXPECT_EQ(3u, low.samples);
        // Lean VE 90, 100 and 110 give mean 100, min 90 and max 110.
        const double expected = which == CellValue::Mean ? 100 : which == CellValue::Min ? 90 : 110;
        EXPECT_EQ(expected, low.value(which));
        // 100 % throttle falls in the top row (the last bin takes its upper edge).
        EXPECT_EQ(10u, t.rows());
        // Column 3 is 2500..3000, where 3000 rpm falls; the top row holds the 100 % throttle
        // sample.
        EXPECT_EQ(70.0, t.at(t.rows() - 1, 3).value(which));
        EXPECT_FALSE(t.at(3, 2).visited());
        // A cell no sample reached has no value, shown as NaN, not zero.
        EXPECT_TRUE(std::isnan(t.at(3, 2).value(which)));
        EXPECT_EQ(0u, t.outside);
    }
    // With one cell of 1000..2000 rpm and 0..50 % throttle, only the 3000 rpm sample falls
    // outside; an empty value channel still gives time per cell.
    const CellTable narrow = ComputeCells(logs, "rpm", "tps", "", CellValue::Mean, {1000, 2000}, {0, 50});
    EXPECT_EQ(1u, narrow.outside);
    EXPECT_NEAR(0.3, narrow.at(0, 0).seconds, 1e-6);
}

TEST(MapCells, TheDifferenceIsTakenOnlyWhereBothRunsWere) {
    AnalysedFile a({{true, {RpmTps(1100, 50, 90), RpmTps(2100, 50, 95)}}});
    AnalysedFile b({{true, {RpmTps(1100, 50, 96), RpmTps(3100, 50, 100)}}});
    const std::vector<double> x{1000, 2000, 3000, 4000}, y{0, 10};
    const CellTable ta = ComputeCells(a.data.views(), "rpm", "tps", "lean-ve", CellValue::Mean, x, y);
    const CellTable tb = ComputeCells(b.data.views(), "rpm", "tps", "lean-ve", CellValue::Mean, x, y);
    const CellTable d = CellDifference(ta, tb);
    // The difference is b minus a: 96 - 90 = 6.
    EXPECT_EQ(6.0, d.at(0, 0).value(CellValue::Mean));
    // Column 1 (2000..3000) holds a sample only in a, so the difference leaves it empty.
    EXPECT_EQ(0u, d.at(0, 1).samples);  // only a
    EXPECT_EQ(0u, d.at(0, 2).samples);  // only b
}

TEST(Alignment, ParsesTheThreeKindsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        Alignment::Kind kind;
        double value;
    };
    // Empty text or "first" aligns at the start, a bare number or "t=" gives a time, and "channel
    // op value" gives an event; a missing channel, a missing value or an unknown word fails with a
    // message.
    for (const Case& c : {Case{"", true, Alignment::Kind::First, 0},
                          Case{"first", true, Alignment::Kind::First, 0},
                          Case{"t=12.5", true, Alignment::Kind::Time, 12.5},
                          Case{"3", true, Alignment::Kind::Time, 3},
                          Case{"tps>90", true, Alignment::Kind::Event, 90},
                          Case{"rpm >= 6000", true, Alignment::Kind::Event, 6000},
                          Case{"tps>", false, {}, 0}, Case{">5", false, {}, 0},
                          Case{"soon", false, {}, 0}}) {
        Alignment a;
        std::string error;
        EXPECT_EQ(c.ok, ParseAlignment(c.text, a, error)) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(c.kind, a.kind) << c.text;
        if (c.kind == Alignment::Kind::Time) {
            EXPECT_EQ(c.value, a.seconds);
        }
        if (c.kind == Alignment::Kind::Event) {
            EXPECT_EQ(c.value, a.threshold);
        }
    }
}

TEST(Alignment, AnEventAlignsAtItsFirstSample) {
    // The ride starts at 5 s, which is what the "first" alignment returns below.
    AnalysedFile file({{true, Ride(100, 5000)}});
    Alignment a;
    std::string error;
    ASSERT_TRUE(ParseAlignment("tps>90", a, error));
    double at = 0;
    ASSERT_TRUE(AlignmentTime(file.log(), a, at, error)) << error;
    // The first ride record above 90 % throttle.
    const std::vector<LogRecordFields> ride = Ride(100, 5000);
    // Recomputes the expected time from the same ride: throttle tenths divided by 10 against 90 %.
    for (const LogRecordFields& f : ride) {
        if (f.throttlePosition / 10.0f > 90) {
            EXPECT_NEAR(f.timeSeconds + f.timeMilliseconds / 1000.0, at, 1e-9);
            break;
        }
    }
    ASSERT_TRUE(ParseAlignment("rpm>9000", a, error));
    // A threshold the ride never reaches fails, with an error that says "never".
    EXPECT_FALSE(AlignmentTime(file.log(), a, at, error));
    EXPECT_NE(std::string::npos, error.find("never"));
    ASSERT_TRUE(ParseAlignment("first", a, error));
    ASSERT_TRUE(AlignmentTime(file.log(), a, at, error));
    EXPECT_EQ(5.0, at);
}

TEST(MapCells, UnevenEdgesTakeEachSampleInTheBinThatHoldsIt) {
    // Edges far from evenly spaced, so that a bin guessed from the spacing is wrong at first;
    // samples on edges, between them and beyond both ends.
    const std::vector<double> edges{1000, 1100, 1200, 4000, 9000};
    struct Case {
        uint16_t rpm;
        int bin;  // -1: outside
    } cases[] = {{999, -1}, {1000, 0}, {1099, 0}, {1100, 1}, {1200, 2}, {3999, 2},
                 {4000, 3}, {8999, 3}, {9000, 3}, {9001, -1}};
    std::vector<LogRecordFields> records;
    for (const Case& c : cases)
        records.push_back(At(100u * static_cast<uint32_t>(records.size()), RpmTps(c.rpm, 500, 100)));
    AnalysedFile file({{true, records}});
    // A single throttle bin of 0..100 puts every hit in row 0.
    const CellTable t = ComputeCells(file.data.views(), "rpm", "tps", "", CellValue::Mean, edges, {0, 100});
    std::vector<std::size_t> expected(4, 0);
    std::size_t outside = 0;
    // Tallies the expected hits per bin from the case table; 9000, the last edge, belongs to the
    // last bin.
    for (const Case& c : cases) (c.bin < 0 ? outside : expected[static_cast<std::size_t>(c.bin)])++;
    EXPECT_EQ(outside, t.outside);
    for (std::size_t b = 0; b < 4; ++b) EXPECT_EQ(expected[b], t.at(0, b).hits) << b;
}
