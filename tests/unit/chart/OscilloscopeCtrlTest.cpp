// The strip chart as pixels: the grid, the rows of values, the segments and their movement,
// no data running off the top, and the ring giving the same picture as scrolling everything.
#include <gtest/gtest.h>

#include <random>

#include "chart/LinePixels.h"
#include "chart/OscilloscopeCtrl.h"
#include "platform/ui/Dialog.h"
#include "resources/ControlIds.h"
#include "support/ScrollCopyChart.h"

using namespace dornick;

namespace {

constexpr uint32_t kBlack = ChartArgb(0x000000);
constexpr uint32_t kGrey = ChartArgb(0x4B4B4B);
constexpr uint32_t kWhite = ChartArgb(0xFFFFFF);
constexpr uint32_t kRed = ChartArgb(0x0000FF);

// A chart whose drawing area is 650 x 250, in a dialog that is never shown.
struct Chart650 : ::testing::Test {
    ui::Dialog parent{ids::kTemplatePlayback};
    COscilloscopeCtrl chart;

    void SetUp() override { ASSERT_TRUE(chart.Create(ui::Rect{10, 20, 662, 272}, parent)); }
    COscilloscopeBand& band(int32_t minimum, int32_t maximum, uint32_t colour) {
        auto b = std::make_unique<COscilloscopeBand>();
        b->minimum = minimum;
        b->maximum = maximum;
        b->pen.colour = colour;
        return chart.AddBand(std::move(b));
    }
    ui::Picture picture() const { return ui::CopyPicture(chart.Picture()); }
};

// The pixel rows of a blank 250-row chart.
std::vector<uint32_t> BlankColumn() {
    std::vector<uint32_t> c(250, kBlack);
    for (int y :
         {0, 1, 25, 49, 50, 51, 75, 99, 100, 101, 125, 149, 150, 151, 175, 199, 200, 201, 225})
        c[size_t(y)] = kGrey;
    return c;
}

bool ColumnIsBlank(const ui::Picture& p, int x) {
    const std::vector<uint32_t> blank = BlankColumn();
    for (int y = 0; y < p.height; ++y)
        if (p.at(x, y) != blank[size_t(y)]) return false;
    return true;
}

}  // namespace

TEST_F(Chart650, CreateGivesBlackWithTheGridRows) {
    EXPECT_EQ((ui::Rect{0, 0, 650, 250}), chart.clientRect());
    const ui::Picture p = picture();
    ASSERT_EQ(650, p.width);
    ASSERT_EQ(250, p.height);
    for (int x = 0; x < 650; ++x) ASSERT_TRUE(ColumnIsBlank(p, x)) << x;
    // The window stands where it was made, and shows the picture.
    const ui::ControlState* shown =
        static_cast<ui::ModelWindow&>(parent.window()).model().find(COscilloscopeCtrl::kControlId);
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ((ui::Rect{10, 20, 662, 272}), shown->place);
    EXPECT_EQ(p.pixels, ui::CopyPicture(shown->picture).pixels);
}

TEST(ChartRows, ValuesMapFromTheBottomToTheTop) {
    struct Case {
        int32_t sample, minimum, maximum, height, row;
    };
    const Case cases[] = {
        {5000, 0, 100, 250, 125},
        {10000, 0, 100, 250, 0},
        {0, 0, 100, 250, 250},
        {-1000, -50, 130, 250, 194},  // 250 - 55.56, cut toward zero
        {1200000, 0, 12000, 250, 0},
        {600000, 0, 12000, 250, 125},
        // Minimum equal to maximum: no scale, the middle row; no data still above the chart.
        {2000, 20, 20, 250, 125},
        {-5, 20, 20, 250, 125},
        // Minimum above maximum: the band is upside down, and nothing divides by zero.
        {5000, 100, 0, 250, 125},
        // Limits whose difference does not fit 32 bits.
        {0, INT32_MIN, INT32_MAX, 250, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sample) + " in " + std::to_string(c.minimum) + ".." +
                     std::to_string(c.maximum));
        EXPECT_EQ(c.row, COscilloscopeCtrl::RowOf(c.sample, c.minimum, c.maximum, c.height));
    }
    // No data (11263215) lies far above the top, also without a scale; no row overflows.
    EXPECT_LT(COscilloscopeCtrl::RowOf(11263215, 0, 100, 250), -250);
    EXPECT_LT(COscilloscopeCtrl::RowOf(11263215, 20, 20, 250), -250);
    EXPECT_EQ(-(1 << 30), COscilloscopeCtrl::RowOf(INT32_MAX, 0, 1, 1080));
    EXPECT_EQ(1 << 30, COscilloscopeCtrl::RowOf(INT32_MIN, 0, 1, 1080));
}

// The first append draws a point-length segment at the band's row: columns right - 14 to
// right - 12, the end point at right - 11 left out.
TEST_F(Chart650, FirstAppendDrawsAFlatSegmentAtTheFirstRow) {
    band(0, 100, 0xFFFFFF).sample = 5000;
    chart.AppendColumn();
    const ui::Picture p = picture();
    for (int x = 636; x <= 638; ++x) EXPECT_EQ(kWhite, p.at(x, 125)) << x;
    EXPECT_EQ(kGrey, p.at(635, 125));
    EXPECT_EQ(kGrey, p.at(639, 125));
    for (int x = 0; x < 650; ++x) {
        if (x < 636 || x > 638) {
            EXPECT_TRUE(ColumnIsBlank(p, x)) << x;
        }
    }
    EXPECT_EQ(125, chart.Band(0).currentY);
    EXPECT_EQ(125, chart.Band(0).previousY);
}

// Each append moves the picture 3 pixels: after 100 more appends the first segment lies 300
// pixels further left.
TEST_F(Chart650, AppendsMoveThePictureThreePixelsEach) {
    band(0, 100, 0xFFFFFF).sample = 9000;  // row 25
    chart.AppendColumn();
    chart.RemoveAllBands();
    for (int i = 0; i < 100; ++i) chart.AppendColumn();
    const ui::Picture p = picture();
    for (int x = 336; x <= 338; ++x) EXPECT_EQ(kWhite, p.at(x, 25)) << x;
    EXPECT_EQ(kGrey, p.at(335, 25));
    EXPECT_EQ(kGrey, p.at(339, 25));
}

// No data maps far above the top: the step from a real point draws up to the top edge, the
// steps after it nothing, and the step back down comes from the top.
TEST_F(Chart650, NoDataRunsOffTheTopAndDrawsNothing) {
    COscilloscopeBand& b = band(0, 100, 0x0000FF);
    b.sample = 5000;
    chart.AppendColumn();
    b.sample = 11263215;
    chart.AppendColumn();
    ui::Picture p = picture();
    // The step up: column right - 14 from row 125 to the top.
    for (int y = 0; y <= 125; ++y) EXPECT_EQ(kRed, p.at(636, y)) << y;
    EXPECT_EQ(kRed, p.at(633, 125));  // the first segment, moved 3 to the left
    const std::vector<uint32_t> before = p.pixels;
    chart.AppendColumn();
    p = picture();
    // Nothing new: the same picture moved 3 pixels, blank columns entering on the right.
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 647; ++x)
            ASSERT_EQ(before[size_t(y * 650 + x + 3)], p.at(x, y)) << x << "," << y;
    for (int x = 647; x < 650; ++x) EXPECT_TRUE(ColumnIsBlank(p, x));
    // Back to a value: from the top down to the new point, in the column at right - 11.
    b.sample = 2000;  // row 200
    chart.AppendColumn();
    p = picture();
    for (int y = 0; y < 200; ++y) EXPECT_EQ(kRed, p.at(639, y)) << y;
    EXPECT_NE(kRed, p.at(639, 200));  // the end point is left out
}

TEST_F(Chart650, CreateAgainGivesABlankPictureAtTheNewPlace) {
    band(0, 100, 0xFFFFFF).sample = 5000;
    chart.AppendColumn();
    chart.AppendColumn();
    ASSERT_TRUE(chart.Create(ui::Rect{0, 0, 402, 202}, parent));
    EXPECT_EQ((ui::Rect{0, 0, 400, 200}), chart.clientRect());
    const ui::Picture p = picture();
    ASSERT_EQ(400, p.width);
    for (int x = 0; x < 400; ++x) ASSERT_EQ(kBlack, p.at(x, 2));
    // The band starts again without a previous point.
    EXPECT_EQ(201, chart.Band(0).previousY);
    const ui::ControlState* shown =
        static_cast<ui::ModelWindow&>(parent.window()).model().find(COscilloscopeCtrl::kControlId);
    EXPECT_EQ((ui::Rect{0, 0, 402, 202}), shown->place);
    // A window too small for any drawing area has no picture; appends do nothing.
    EXPECT_FALSE(chart.Create(ui::Rect{0, 0, 2, 50}, parent));
    EXPECT_FALSE(chart.HasSurface());
    chart.AppendColumn();
    EXPECT_EQ(0, chart.Picture().width);
}

// A lowered right edge: columns enter there, the segments run 14 to 11 pixels inside it, and
// the window shows no more than that.
TEST_F(Chart650, LoweredRightEdgeMovesWhereColumnsEnter) {
    chart.SetClientRight(400);
    band(0, 100, 0xFFFFFF).sample = 5000;
    chart.AppendColumn();
    const ui::Picture p = picture();
    ASSERT_EQ(400, p.width);
    for (int x = 386; x <= 388; ++x) EXPECT_EQ(kWhite, p.at(x, 125)) << x;
    EXPECT_EQ(kGrey, p.at(389, 125));
}

// Thousands of appends of random samples, with the right edge lowered and raised and bands
// without a scale or upside down: the ring shows exactly the picture of the plain chart that
// copies everything on every append.
TEST(ChartRing, SameAsScrollingTheWholePicture) {
    struct Case {
        int width, height;
    };
    for (const Case size : {Case{650, 250}, Case{61, 40}, Case{1103, 404}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        ui::Dialog parent(ids::kTemplatePlayback);
        COscilloscopeCtrl chart;
        ASSERT_TRUE(chart.Create(ui::Rect{0, 0, size.width + 2, size.height + 2}, parent));
        test::ScrollCopyChart reference(size.width, size.height);
        std::mt19937 random(size.width);
        const int32_t limits[6][2] = {{0, 100}, {-50, 130}, {0, 12000},
                                      {20, 20}, {100, 0},   {-30, 30}};
        const uint32_t colours[6] = {0xFFFFFF, 0xFF6400, 0xFF00FF, 0xFFFF00, 0x0000FF, 0x00FF00};
        for (int k = 0; k < 6; ++k) {
            auto b = std::make_unique<COscilloscopeBand>();
            b->minimum = limits[k][0];
            b->maximum = limits[k][1];
            b->pen.colour = colours[k];
            chart.AddBand(std::move(b));
            reference.addBand(limits[k][0], limits[k][1], colours[k]);
        }
        const int rights[] = {size.width, size.width * 2 / 3, 13, 2, size.width, size.width + 50};
        for (int phase = 0; phase < 6; ++phase) {
            chart.SetClientRight(rights[phase]);
            reference.setRight(rights[phase]);
            for (int i = 0; i < 1000; ++i) {
                for (size_t k = 0; k < 6; ++k) {
                    const int32_t lo = std::min(limits[k][0], limits[k][1]) * 100;
                    const int32_t hi = std::max(limits[k][0], limits[k][1]) * 100;
                    // Mostly values in range, sometimes no data for a while.
                    const bool noData = (random() % 23) == 0;
                    const int32_t s =
                        noData ? 11263215 : std::uniform_int_distribution<int32_t>(lo, hi)(random);
                    chart.Band(k).sample = s;
                    reference.band(k).sample = s;
                }
                chart.AppendColumn();
                reference.append();
            }
            const std::vector<uint32_t> expected = reference.picture();
            const ui::Picture got = ui::CopyPicture(chart.Picture());
            ASSERT_EQ(expected.size(), got.pixels.size()) << "phase " << phase;
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(expected[i], got.pixels[i])
                    << "phase " << phase << " at " << i % size_t(got.width) << ","
                    << i / size_t(got.width);
        }
    }
}

// Lines leave out their end point, take the nearer pixel (upper or left on a tie), and reach
// any distance outside the picture at the cost of their visible part only.
TEST(ChartLines, PixelsOfOneLine) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {2, 5, 5, 5, {{2, 5}, {3, 5}, {4, 5}}},
        {2, 5, 5, 8, {{2, 5}, {3, 6}, {4, 7}}},
        {2, 5, 5, 6, {{2, 5}, {3, 5}, {4, 6}}},          // 5.33, 5.67
        {2, 5, 4, 6, {{2, 5}, {3, 5}}},                  // a tie at 5.5: the upper row
        {2, 6, 4, 5, {{2, 6}, {3, 5}}},                  // going up: 5.5 again, the upper row
        {2, 0, 3, 4, {{2, 0}, {2, 1}, {2, 2}, {3, 3}}},  // a tie at x 2.5 (row 2): the left one
        {2, 0, 5, 2, {{2, 0}, {3, 1}, {4, 1}}},          // 0.67, 1.33
        {3, 3, 3, 3, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> got;
        chart::ForEachLinePixel(c.x0, c.y0, c.x1, c.y1, 20, 20, [&](int x, int y) {
            got.push_back({x, y});
        });
        EXPECT_EQ(c.pixels, got) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
    // Far off the top: the visible rows only, in the same columns as any farther end.
    std::vector<std::pair<int, int>> near, far;
    chart::ForEachLinePixel(10, 100, 13, -(1 << 30), 20, 250, [&](int x, int y) {
        near.push_back({x, y});
    });
    chart::ForEachLinePixel(10, 100, 13, -2000000000, 20, 250, [&](int x, int y) {
        far.push_back({x, y});
    });
    EXPECT_EQ(101u, near.size());
    EXPECT_EQ(near, far);
}
