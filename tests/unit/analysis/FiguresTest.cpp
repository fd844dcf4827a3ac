// Pictures written to PNG and SVG, read back: their size, and a mark where the data puts it.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <fstream>
#include <iterator>

#include "AnalysisTestLogs.h"
#include "analysis/draw/FigurePainter.h"
#include "analysis/draw/Figures.h"

using namespace dornick;
using namespace dornick::analysis;
using namespace dornick::test;

namespace {

// throttlePosition is in tenths of a percent, so Point(3000, 500) is 3000 rpm at 50 % throttle.
LogRecordFields Point(uint16_t rpm, int16_t tps) {
    LogRecordFields f;
    f.rpm = rpm;
    f.throttlePosition = tps;
    return f;
}

// Inked near `at` (within two pixels): clearly darker than the white page and the pale grid.
bool Inked(const QImage& image, QPointF at) {
    // The check looks at a 5 × 5 square around the rounded point. It needs lightness below 200,
    // which the white page and the pale grid lines stay above.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (image.pixelColor(at.toPoint() + QPoint(dx, dy)).lightness() < 200) return true;
    return false;
}

// The SVG is drawn onto a white image of the given size, so it can be checked the same way as the
// PNG.
QImage RenderSvg(const std::string& path, QSize size) {
    QSvgRenderer renderer(QString::fromStdString(path));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    renderer.render(&p);
    return image;
}

}  // namespace

TEST(Figures, AScatterPointIsWhereItsValuesPutIt) {
    // Many samples at one point and one far from it.
    std::vector<LogRecordFields> records(200, Point(3000, 500));
    // These two records lie on opposite corners of the window below. They stretch the scatter
    // without putting any ink at the quarter point.
    records.push_back(Point(1000, 0));
    records.push_back(Point(5000, 1000));
    AnalysedFile file({{true, records}});
    ScatterFigure f;
    f.columns = ScatterOf(file.data.views(), "rpm", "tps", "");
    f.window = {{1000, 5000}, {0, 100}};
    f.xLabel = "RPM";
    f.yLabel = "TPS";
    const Figure figure = f;
    const QRectF plot = PlotArea(QRectF(0, 0, 800, 600), figure);
    // (3000, 50) is the middle of the window.
    const QPointF middle(plot.left() + plot.width() / 2 + 0.5, plot.top() + plot.height() / 2 + 0.5);
    // A quarter in from the left and top is 2000 rpm at 75 % throttle, where no sample lies, since
    // the y axis grows upward.
    const QPointF empty(plot.left() + plot.width() / 4, plot.top() + plot.height() / 4);

    // The same figure is saved in both formats; the extension alone chooses which.
    for (const char* name : {"scatter.png", "scatter.svg"}) {
        const std::string path = file.dir.file(name);
        std::string error;
        ASSERT_TRUE(SaveFigure(figure, path, 800, 600, error)) << error;
        const bool png = std::string(name).find(".png") != std::string::npos;
        const QImage image = png ? QImage(QString::fromStdString(path)) : RenderSvg(path, {800, 600});
        ASSERT_EQ(QSize(800, 600), image.size()) << name;
        EXPECT_TRUE(Inked(image, middle)) << name;
        EXPECT_FALSE(Inked(image, empty)) << name;
    }
}

TEST(Figures, AHistogramBarReachesItsCountAndCellsLeaveUnvisitedBlank) {
    // Every sample at 2000 rpm: one bar filling the height.
    AnalysedFile file({{true, std::vector<LogRecordFields>(50, Point(2000, 0))}});
    HistogramFigure h;
    h.histogram = MakeHistogram(file.data.views(), "rpm", 4, true);
    const std::string path = file.dir.file("h.png");
    std::string error;
    ASSERT_TRUE(SaveFigure(h, path, 600, 400, error)) << error;
    const QImage image(QString::fromStdString(path));
    const QRectF plot = PlotArea(QRectF(0, 0, 600, 400), Figure(h));
    ASSERT_EQ(4u, h.histogram.counts.size());
    EXPECT_EQ(50u, h.histogram.counts[0]);
    // A quarter of the width per bin puts width / 8 at the middle of the first bin, whose bar of
    // all 50 samples must reach 10 % below the top. The third bin, at 5/8 of the width, must be
    // blank at half height.
    EXPECT_TRUE(Inked(image, {plot.left() + plot.width() / 8, plot.top() + plot.height() * 0.1}));
    EXPECT_FALSE(Inked(image, {plot.left() + plot.width() * 5 / 8, plot.top() + plot.height() * 0.5}));

    CellsFigure c;
    // The edges make 2 × 2 cells. Every sample is at 2000 rpm and 0 throttle, so only the cell for
    // rpm 2000-3000 and throttle 0-10 is visited.
    c.table = ComputeCells(file.data.views(), "rpm", "tps", "", CellValue::Mean, {1000, 2000, 3000},
                           {0, 10, 20});
    ASSERT_TRUE(SaveFigure(c, file.dir.file("c.png"), 600, 400, error)) << error;
    const QImage cells(QString::fromStdString(file.dir.file("c.png")));
    const QRectF area = PlotArea(QRectF(0, 0, 600, 400), Figure(c));
    // Visited: rpm 2000-3000 (2000 is that bin's lower edge), tps 0-10; blank above it.
    EXPECT_NE(QColor(Qt::white), cells.pixelColor(QPointF(area.left() + area.width() * 0.75,
                                                          area.bottom() - area.height() * 0.25).toPoint()));
    // The cell for rpm 2000-3000 and throttle 10-20 had no samples and must stay white.
    EXPECT_EQ(QColor(Qt::white), cells.pixelColor(QPointF(area.left() + area.width() * 0.8,
                                                          area.bottom() - area.height() * 0.8).toPoint()));
}

TEST(Figures, AnUnknownExtensionOrAnUnwritableFolderIsAnError) {
    HistogramFigure h;
    std::string error;
    // The extension is refused first, with a message naming the two that are accepted.
    EXPECT_FALSE(SaveFigure(h, "/tmp/picture.jpg", 600, 400, error));
    EXPECT_NE(std::string::npos, error.find(".png or .svg"));
    EXPECT_FALSE(SaveFigure(h, "/nonexistent-folder/picture.png", 600, 400, error));
    // A folder that cannot be written to gives an error that names the full path.
    EXPECT_NE(std::string::npos, error.find("/nonexistent-folder/picture.png"));
}

TEST(Figures, EveryComparePanelIsLabelledWholeEvenWhenShort) {
    // Six channels of two runs in 1000 x 700: panels far lower than their labels are long.
    std::vector<LogRecordFields> ride = Ride(60);
    AnalysedFile file({{true, ride}, {true, ride}});
    CompareFigure f;
    f.title = "Two runs";
    f.runLabels = {"A", "B"};
    const std::vector<std::string> labels{"RPM (rpm)", "Timing Advance (°)", "Throttle Position Sensor (%)",
                                          "Engine Coolant Temp. (°C)", "Lean VE (%)", "Manifold Air Pressure (kPa)"};
    const std::vector<std::string> channels{"rpm", "timing", "tps", "ect", "lean-ve", "map"};
    for (std::size_t i = 0; i < channels.size(); ++i) {
        ComparePanel panel{labels[i], {}};
        for (int run = 0; run < 2; ++run)
            panel.traces.push_back({run, "", file.log(run).find("time"), file.log(run).find(channels[i]), 0});
        f.panels.push_back(panel);
    }
    // The shared time range is taken from the traces once all panels are filled in.
    f.time = CompareTimeRange(f);
    const std::string svg = file.dir.file("cmp.svg"), png = file.dir.file("cmp.png");
    std::string error;
    ASSERT_TRUE(SaveFigure(f, svg, 1000, 700, error)) << error;
    ASSERT_TRUE(SaveFigure(f, png, 1000, 700, error)) << error;
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each label, including its degree sign, must appear whole as one text element of the SVG.
    for (const std::string& label : labels) EXPECT_NE(std::string::npos, text.find(">" + label + "<")) << label;
    // Nothing is written turned upright down the left edge, where a short panel would cut it.
    const QImage image(QString::fromStdString(png));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 20; ++x) ASSERT_GE(image.pixelColor(x, y).lightness(), 200) << x << "," << y;
}

TEST(Figures, ADensityScatterLabelsItsCountsWhereTheirShadesAre) {
    // One sample at one point, a thousand at another: shades on a log scale, and the bar's
    // labels 1, 10, 100, 1000 where those counts' shades are (not 200, 400, ... spaced evenly).
    std::vector<LogRecordFields> records(1000, Point(3000, 500));
    records.push_back(Point(1000, 0));
    AnalysedFile file({{true, records}});
    ScatterFigure f;
    f.columns = ScatterOf(file.data.views(), "rpm", "tps", "");
    // The window takes in both points with some room around them.
    f.window = {{900, 4000}, {-10, 100}};
    const std::string path = file.dir.file("density.svg");
    std::string error;
    ASSERT_TRUE(SaveFigure(f, path, 800, 600, error)) << error;
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Log-scaled labels sit at the powers of ten up to the largest count.
    for (const char* label : {">1<", ">10<", ">100<", ">1000<"}) EXPECT_NE(std::string::npos, text.find(label)) << label;
    // Labels spaced evenly on a linear scale must be absent.
    for (const char* label : {">200<", ">400<", ">800<"}) EXPECT_EQ(std::string::npos, text.find(label)) << label;
}

TEST(Figures, SixFigureCountsAreWrittenInThousands) {
    // A day of samples in one bin: "350k", not "350000" running into the axis' label.
    HistogramFigure h;
    // The histogram is filled in by hand with three edges for two bins, so no log is needed.
    h.histogram.edges = {1000, 1500, 2000};
    h.histogram.counts = {420000, 68000};
    h.histogram.total = 488000;
    TempDir dir;
    const std::string path = dir.file("h.svg");
    std::string error;
    ASSERT_TRUE(SaveFigure(h, path, 1000, 700, error)) << error;
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The axis goes up to the 420000 bin, and its ticks are written in thousands.
    for (const char* label : {">0<", ">100k<", ">400k<"}) EXPECT_NE(std::string::npos, text.find(label)) << label;
    // Neither the full number nor a zero written as "0k" may appear.
    for (const char* label : {">400000<", ">0k<"}) EXPECT_EQ(std::string::npos, text.find(label)) << label;
}

