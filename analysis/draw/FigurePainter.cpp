/*
 * Paints the four figure kinds (histogram, scatter density, map cells, two-run comparison) with
 * QPainter into a given rectangle; PaintFigure fills it white and dispatches on the variant. Every
 * view sizes its text and margins from the rectangle's smaller side, draws its frame, grid and
 * labels through PaintAxes with NiceStep for round ticks, and adds a colour bar when colour
 * carries a value. The scatter goes through Rasterise and DensityImage, shading counts on a log
 * scale. Colours come from a sequential ramp and a diverging ramp centred on zero.
 */
#include "analysis/draw/FigurePainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/NiceScale.h"

namespace dornick::analysis {
namespace {

#if defined(__x86_64__) || defined(__i386__)
// Compiled for AVX alone so that the instruction can be emitted, and called only after the runtime
// check below.
__attribute__((target("avx"))) void ZeroUpperHalves() {
    __builtin_ia32_vzeroupper();
}
#endif

// Qt's drawing may leave the upper halves of the vector registers in use (wide code that did
// not clear them on its way out); every plain SSE instruction after it then pays for the
// transition, which made the scatter's raster four times slower inside the painter than
// alone. Clearing them is one instruction, on processors that have them.
void ClearUpperVectorHalves() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx")) ZeroUpperHalves();
#endif
}

const QColor kInk(40, 40, 40);
const QColor kGrid(225, 225, 225);
const QColor kRunColours[] = {QColor(31, 119, 180), QColor(230, 110, 20)};

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Figures read the same at any size: text in proportion to the smaller side.
qreal TextSize(const QRectF& area) {
    // Example: an 800 x 600 area gives 600 / 45 = 13.3 pixels. Areas under 405 pixels on their
    // short side stay at 9, and those over 720 stay at 16.
    return std::clamp(std::min(area.width(), area.height()) / 45.0, 9.0, 16.0);
}

void UseFont(QPainter& p, qreal pixels, bool bold = false) {
    QFont f = p.font();
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    f.setBold(bold);
    p.setFont(f);
}

QString Number(double v, double step) {
    // As many decimals as the step needs.
    int decimals = 0;
    // Example: a step of 0.25 gives ceil(0.602) = 1 decimal, a step of 0.05 gives 2, and steps of
    // 1 or more give none.
    if (step > 0 && step < 1) decimals = std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    // Values within a millionth of a step of zero print as 0, not as -0.0 or as a tiny leftover
    // from summing steps.
    if (std::abs(v) < step * 1e-6) v = 0;
    return QString::number(v, 'f', decimals);
}

struct Margins {
    qreal left, top, right, bottom;
};

Margins AxesMargins(const QRectF& area, bool colourBar) {
    const qreal t = TextSize(area);
    // The right margin widens when a colour bar and its label must sit beside the plot.
    return {t * 5.5, t * 2.6, colourBar ? t * 7.5 : t * 1.5, t * 4.0};
}

QRectF Inside(const QRectF& area, const Margins& m) {
    return area.adjusted(m.left, m.top, -m.right, -m.bottom);
}

// Frame, grid, ticks and labels of an x/y plot over `plot`.
void PaintAxes(QPainter& p, const QRectF& area, const QRectF& plot, const Range& x,
               const Range& y, const std::string& title, const std::string& xLabel,
               const std::string& yLabel) {
    const qreal t = TextSize(area);
    UseFont(p, t);
    const QFontMetricsF fm(p.font());
    p.setPen(QPen(kGrid, 1));
    // About one x label per seven text heights of width, and at least two parts.
    const double xs = NiceStep(x.span(), std::max(2, static_cast<int>(plot.width() / (t * 7))));
    // A label every two text heights at most, and at least three parts: a short panel of a
    // comparison still gets two or three labelled values.
    const double ys = NiceStep(y.span(), std::max(3, static_cast<int>(plot.height() / (t * 2))));
    auto px = [&](double v) { return plot.left() + (v - x.low) / x.span() * plot.width(); };
    auto py = [&](double v) { return plot.bottom() - (v - y.low) / y.span() * plot.height(); };
    // Ticks start at the first multiple of the step at or above low. The 1e-9 slack keeps a tick
    // that lands on high despite rounding.
    for (double v = std::ceil(x.low / xs) * xs; v <= x.high + xs * 1e-9; v += xs) {
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(px(v), plot.top()), QPointF(px(v), plot.bottom()));
        p.setPen(kInk);
        const QString s = Number(v, xs);
        p.drawText(QPointF(px(v) - fm.horizontalAdvance(s) / 2, plot.bottom() + t * 1.3), s);
    }
    // Six-figure values in thousands ("350k"): written out they would run into the axis' label.
    const bool thousands = std::max(std::abs(y.low), std::abs(y.high)) >= 100000 && ys >= 1000;
    for (double v = std::ceil(y.low / ys) * ys; v <= y.high + ys * 1e-9; v += ys) {
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(plot.left(), py(v)), QPointF(plot.right(), py(v)));
        p.setPen(kInk);
        const QString s = thousands && std::abs(v) >= ys / 2 ? Number(v / 1000, ys / 1000) + QLatin1Char('k')
                                                             : Number(v, ys);
        p.drawText(QPointF(plot.left() - fm.horizontalAdvance(s) - t * 0.4, py(v) + t * 0.35), s);
    }
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    p.drawText(QRectF(plot.left(), plot.bottom() + t * 1.7, plot.width(), t * 1.6),
               Qt::AlignHCenter | Qt::AlignTop, Q(xLabel));
    p.save();
    // The y label is drawn a quarter turn anticlockwise, centred on the plot's height near the
    // left edge. Save and restore keep that transform away from later drawing.
    p.translate(area.left() + t * 0.2, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), t * 1.6), Qt::AlignCenter, Q(yLabel));
    p.restore();
    UseFont(p, t * 1.15, true);
    p.drawText(QRectF(area.left(), area.top() + t * 0.3, area.width(), t * 1.8), Qt::AlignHCenter,
               Q(title));
    // The caller is left with the normal text size.
    UseFont(p, t);
}

// A vertical bar of the colour scale from `low` to `high` beside the plot; `countsBar`: sample
// counts up to `high`, shaded and labelled on a log scale as the density raster is.
template <typename ColourOf>
void PaintColourBar(QPainter& p, const QRectF& area, const QRectF& plot, double low, double high,
                    const std::string& label, ColourOf colourOf, bool countsBar = false) {
    const qreal t = TextSize(area);
    const QRectF bar(plot.right() + t * 1.0, plot.top(), t * 1.2, plot.height());
    const int steps = 64;
    for (int i = 0; i < steps; ++i) {
        // The bar is 64 strips filled bottom to top, each with the colour at its centre fraction.
        // The extra half pixel on each strip hides the seams between them.
        const double f = (i + 0.5) / steps;
        p.fillRect(QRectF(bar.left(), bar.bottom() - (i + 1) * bar.height() / steps, bar.width(),
                          bar.height() / steps + 0.5),
                   colourOf(f));
    }
    p.setPen(kInk);
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar);
    UseFont(p, t * 0.9);
    const double span = high - low;
    if (countsBar) {
        // Sample counts shade on a log scale: 1, 10, 100, ... where their shades are.
        const double top = std::log1p(high);
        for (double n = 1; top > 0 && n <= high; n *= 10) {
            const qreal y = bar.bottom() - std::log1p(n) / top * bar.height();
            p.drawText(QPointF(bar.right() + t * 0.3, y + t * 0.3), Number(n, 1));
        }
    } else {
        const double step = NiceStep(span > 0 ? span : 1, 4);
        for (double v = std::ceil(low / step) * step; span > 0 && v <= high + step * 1e-9; v += step) {
            const qreal y = bar.bottom() - (v - low) / span * bar.height();
            p.drawText(QPointF(bar.right() + t * 0.3, y + t * 0.3), Number(v, step));
        }
    }
    p.save();
    p.translate(area.right() - t * 1.2, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), t * 1.4), Qt::AlignCenter, Q(label));
    p.restore();
    UseFont(p, t);
}

QColor Mix(const QColor& a, const QColor& b, double f) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * f),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * f),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * f));
}

QColor Ramp(const std::vector<QColor>& stops, double t) {
    // t is clamped to 0..1, with NaN taken as 0, then scaled over the stops. With five stops, t =
    // 0.6 becomes 2.4, which is 40 % of the way from stop 2 to stop 3. The min keeps t = 1 within
    // the last pair.
    t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0) * static_cast<double>(stops.size() - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(t), stops.size() - 2);
    return Mix(stops[i], stops[i + 1], t - static_cast<double>(i));
}

// --- the views ------------------------------------------------------------------------------

void PaintHistogram(QPainter& p, const QRectF& area, const HistogramFigure& f) {
    const QRectF plot = Inside(area, AxesMargins(area, false));
    const Histogram& h = f.histogram;
    Range x{0, 1}, y{0, 1};
    double top = 0;
    for (std::size_t i = 0; i < h.counts.size(); ++i)
        top = std::max(top, f.seconds ? h.seconds[i] : static_cast<double>(h.counts[i]));
    if (!h.edges.empty()) x = {h.edges.front(), h.edges.back()};
    y = {0, top > 0 ? top * 1.05 : 1};
    PaintAxes(p, area, plot, x, y, f.title, f.xLabel, f.seconds ? "seconds" : "samples");
    p.setPen(QPen(QColor(20, 70, 120), 1));
    p.setBrush(kRunColours[0]);
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        const double v = f.seconds ? h.seconds[i] : static_cast<double>(h.counts[i]);
        if (v <= 0) continue;
        const qreal l = plot.left() + (h.edges[i] - x.low) / x.span() * plot.width();
        const qreal r = plot.left() + (h.edges[i + 1] - x.low) / x.span() * plot.width();
        const qreal top = plot.bottom() - v / y.span() * plot.height();
        p.drawRect(QRectF(QPointF(l, top), QPointF(r, plot.bottom())));
    }
}

void PaintScatter(QPainter& p, const QRectF& area, const ScatterFigure& f, qreal ratio) {
    const bool coloured = !f.colourLabel.empty();
    const QRectF plot = Inside(area, AxesMargins(area, true));
    PaintAxes(p, area, plot, f.window.x, f.window.y, f.title, f.xLabel, f.yLabel);
    // Points of two device pixels square: one sample alone is still plain to see.
    DensityRaster raster;
    // The raster's float work runs right after Qt's drawing, so the vector registers are cleared
    // here first.
    ClearUpperVectorHalves();
    // The plot size in device pixels is halved each way, so each raster cell covers two by two
    // device pixels.
    Rasterise(f.columns, f.window, static_cast<int>(std::lround(plot.width() * ratio / 2)),
              static_cast<int>(std::lround(plot.height() * ratio / 2)), raster);
    p.drawImage(plot, DensityImage(raster));
    p.setPen(kInk);
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    if (coloured)
        PaintColourBar(p, area, plot, raster.colour.low, raster.colour.high, f.colourLabel,
                       [](double t) { return SequentialColour(t); });
    else
        PaintColourBar(
            p, area, plot, 0, std::max<double>(1, raster.maxCount), "samples per point (log scale)",
            [](double t) { return Mix(QColor(158, 188, 218), QColor(8, 29, 88), t); }, true);
}

void PaintCells(QPainter& p, const QRectF& area, const CellsFigure& f) {
    const CellTable& t = f.table;
    const QRectF plot = Inside(area, AxesMargins(area, true));
    Range x{0, 1}, y{0, 1};
    if (t.columns() > 0) x = {t.xEdges.front(), t.xEdges.back()};
    if (t.rows() > 0) y = {t.yEdges.front(), t.yEdges.back()};
    PaintAxes(p, area, plot, x, y, f.title, f.xLabel, f.yLabel);
    // The colour follows the value when there is one, else the time.
    const bool byValue = !t.value.empty();
    double low = 0, high = 0;
    ShadedRange(t, f.difference, low, high);
    const qreal ts = TextSize(area);
    QFont small = p.font();
    small.setPixelSize(std::max(1, static_cast<int>(ts * 0.8)));
    p.setFont(small);
    for (std::size_t r = 0; r < t.rows(); ++r) {
        for (std::size_t c = 0; c < t.columns(); ++c) {
            const Cell& cell = t.at(r, c);
            // When shading by value, a cell visited only by samples that lack the value also stays
            // blank.
            if (!cell.visited() || (byValue && cell.samples == 0)) continue;  // never there: blank
            // Row r's box runs from yEdges[r] at the bottom to yEdges[r + 1] at the top, because
            // screen y grows downward.
            const QRectF box(QPointF(plot.left() + (t.xEdges[c] - x.low) / x.span() * plot.width(),
                                     plot.bottom() - (t.yEdges[r + 1] - y.low) / y.span() * plot.height()),
                             QPointF(plot.left() + (t.xEdges[c + 1] - x.low) / x.span() * plot.width(),
                                     plot.bottom() - (t.yEdges[r] - y.low) / y.span() * plot.height()));
            const double v = byValue ? cell.value(t.which) : cell.seconds;
            // When low equals high, every cell takes the middle of the scale, 0.5, which the
            // diverging ramp maps to its centre stop.
            const double frac = high > low ? (v - low) / (high - low) : 0.5;
            const QColor colour = f.difference ? DivergingColour(frac * 2 - 1) : SequentialColour(frac);
            p.fillRect(box, colour);
            // The number, where it fits.
            const QString text = QString::number(v, 'f', std::abs(v) < 10 ? 1 : 0);
            if (QFontMetricsF(small).horizontalAdvance(text) < box.width() - 2 &&
                box.height() > ts * 0.9) {
                // The text colour is picked against the cell's lightness so that the number stays
                // readable.
                p.setPen(colour.lightnessF() < 0.5 ? Qt::white : Qt::black);
                p.drawText(box, Qt::AlignCenter, text);
            }
        }
    }
    p.setPen(kInk);
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    const std::string label = byValue ? f.valueLabel : "seconds";
    if (f.difference)
        PaintColourBar(p, area, plot, low, high, label, [](double v) { return DivergingColour(v * 2 - 1); });
    else
        PaintColourBar(p, area, plot, low, high, label, [](double v) { return SequentialColour(v); });
}

// One run's trace in a panel, at most a few points per pixel column: the first, lowest,
// highest and last value of each, so that a million samples keep their peaks.
QPolygonF TracePolygon(const CompareTrace& trace, const QRectF& plot, const Range& x,
                       const Range& y) {
    QPolygonF out;
    const std::size_t n = std::min(trace.time->size(), trace.values->size());
    // The sentinel means no column yet, so flush writes nothing before the first point.
    long column = std::numeric_limits<long>::min();
    QPointF first, low, high, last;
    auto flush = [&] {
        if (column == std::numeric_limits<long>::min()) return;
        out << first;
        // The lowest and highest points go out in time order, so the line does not double back
        // within the column.
        if (low.x() <= high.x())
            out << low << high;
        else
            out << high << low;
        out << last;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double v = (*trace.values)[i];
        const double t = (*trace.time)[i] - trace.offset;
        if (!std::isfinite(v) || t < x.low || t > x.high) continue;
        const QPointF pt(plot.left() + (t - x.low) / x.span() * plot.width(),
                         plot.bottom() - (v - y.low) / y.span() * plot.height());
        // Screen x, truncated to a whole pixel column, groups the samples. Flush runs whenever the
        // column changes, and once more after the loop.
        const long col = static_cast<long>(pt.x());
        if (col != column) {
            flush();
            column = col;
            first = low = high = last = pt;
        } else {
            // Screen y grows downward, so a larger y is a lower value.
            if (pt.y() > low.y()) low = pt;
            if (pt.y() < high.y()) high = pt;
            last = pt;
        }
    }
    flush();
    return out;
}

void PaintCompare(QPainter& p, const QRectF& area, const CompareFigure& f) {
    const qreal t = TextSize(area);
    // At least one slot, so an empty figure still divides its height by a nonzero count.
    const std::size_t panels = std::max<std::size_t>(1, f.panels.size());
    const qreal titleHeight = t * 2.4, legendHeight = t * 1.8;
    const qreal each = (area.height() - titleHeight - legendHeight) / static_cast<qreal>(panels);
    UseFont(p, t * 1.15, true);
    p.setPen(kInk);
    p.drawText(QRectF(area.left(), area.top() + t * 0.3, area.width(), t * 1.8), Qt::AlignHCenter,
               Q(f.title));
    // The legend: a run's colour and its name.
    UseFont(p, t);
    qreal lx = area.left() + t * 5.5;
    for (std::size_t r = 0; r < f.runLabels.size() && r < 2; ++r) {
        const qreal ly = area.top() + titleHeight + legendHeight / 2;
        p.setPen(QPen(kRunColours[r], 2.5));
        p.drawLine(QPointF(lx, ly), QPointF(lx + t * 2, ly));
        p.setPen(kInk);
        p.drawText(QPointF(lx + t * 2.5, ly + t * 0.35), Q(f.runLabels[r]));
        // Legend entries are laid out left to right, each as wide as its line plus its name.
        lx += t * 3.5 + QFontMetricsF(p.font()).horizontalAdvance(Q(f.runLabels[r]));
    }
    for (std::size_t i = 0; i < f.panels.size(); ++i) {
        const ComparePanel& panel = f.panels[i];
        const QRectF slot(area.left(), area.top() + titleHeight + legendHeight + each * static_cast<qreal>(i),
                          area.width(), each);
        // The panel's label over its plot, read across: turned upright beside a short panel it
        // would not fit. Only the last panel has the time axis' label under its ticks.
        const bool last = i + 1 == f.panels.size();
        const QRectF plot = slot.adjusted(t * 5.5, t * 1.9, -t * 1.5, -t * (last ? 3.2 : 1.9));
        Range y{0, 1};
        bool any = false;
        for (const CompareTrace& tr : panel.traces) {
            double lo = 0, hi = 0;
            // The panel's y range is the union of its traces' finite values, padded 5 % each way.
            // A flat trace gets one unit either way instead.
            if (!FiniteRange(tr.values->data(), tr.values->size(), lo, hi)) continue;
            y = any ? Range{std::min(y.low, lo), std::max(y.high, hi)} : Range{lo, hi};
            any = true;
        }
        const double pad = y.span() > 0 ? y.span() * 0.05 : 1;
        y = {y.low - pad, y.high + pad};
        PaintAxes(p, slot, plot, f.time, y, "", last ? "seconds from the alignment" : "", "");
        const QFontMetricsF fm(p.font());
        p.setPen(kInk);
        p.drawText(QPointF(plot.left(), slot.top() + t * 1.4),
                   fm.elidedText(Q(panel.label), Qt::ElideRight, plot.width()));
        p.save();
        // Clipped to the plot, so a trace that runs past the y or time range does not draw over
        // the labels.
        p.setClipRect(plot);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (const CompareTrace& tr : panel.traces) {
            // The run number picks one of the two run colours by its lowest bit.
            p.setPen(QPen(kRunColours[tr.run & 1], 1.4));
            p.drawPolyline(TracePolygon(tr, plot, f.time, y));
        }
        p.restore();
    }
}

}  // namespace

QColor SequentialColour(double t) {
    // Pale yellow through orange to dark red: light cells read as little, dark as much.
    static const std::vector<QColor> stops{QColor(255, 247, 188), QColor(254, 196, 79),
                                           QColor(236, 112, 20), QColor(204, 56, 2),
                                           QColor(127, 20, 4)};
    return Ramp(stops, t);
}

QColor DivergingColour(double t) {
    static const std::vector<QColor> stops{QColor(33, 102, 172), QColor(247, 247, 247),
                                           QColor(178, 24, 43)};
    return Ramp(stops, (t + 1) / 2);
}

namespace {

struct Rgb {
    float r, g, b;
};

Rgb ToRgb(const QColor& c) {
    return {static_cast<float>(c.redF()), static_cast<float>(c.greenF()), static_cast<float>(c.blueF())};
}

Rgb MixRgb(const Rgb& a, const Rgb& b, float f) {
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

QRgb Pack(const Rgb& c) {
    const auto level = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return qRgb(level(c.r), level(c.g), level(c.b));
}

}  // namespace

QImage DensityImage(const DensityRaster& r) {
    // A raster with no pixels still yields a 1 x 1 transparent image, so the caller always has
    // something to draw.
    QImage image(std::max(1, r.width), std::max(1, r.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    ClearUpperVectorHalves();
    if (r.width <= 0 || r.height <= 0 || r.maxCount == 0) return image;
    // Shading is log1p(n) / log1p(maxCount): the densest pixel gets 1. With a maximum of 1000, a
    // lone point gets ln 2 / ln 1001, about 0.1.
    const double scale = 1.0 / std::log1p(static_cast<double>(r.maxCount));
    const bool coloured = !r.colourSum.empty();
    const double cSpan = r.colour.span() > 0 ? r.colour.span() : 1.0;
    // A lone point is still plain to see; the many overlapping darken (or deepen) it. A redraw
    // (a pan, a zoom) colours every pixel again: the colours come from tables made once here,
    // the colour scale in 256 steps and the shading of the common small counts.
    const Rgb pale = ToRgb(QColor(158, 188, 218)), deep = ToRgb(QColor(8, 29, 88)), white{1, 1, 1};
    constexpr int kSteps = 256;
    std::array<Rgb, kSteps> ramp{};
    if (coloured)
        for (int k = 0; k < kSteps; ++k) ramp[static_cast<std::size_t>(k)] = ToRgb(SequentialColour(k / (kSteps - 1.0)));
    constexpr uint32_t kTabled = 1024;
    std::array<float, kTabled> shade{};
    // Counts below 1024 are looked up in the table, and larger ones are computed, so the table
    // only saves work and never changes a result.
    for (uint32_t n = 1; n < kTabled; ++n) shade[n] = static_cast<float>(std::log1p(static_cast<double>(n)) * scale);
    for (int y = 0; y < r.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < r.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) +
                                  static_cast<std::size_t>(x);
            const uint32_t n = r.counts[i];
            if (n == 0) continue;
            const float d = n < kTabled ? shade[n] : static_cast<float>(std::log1p(static_cast<double>(n)) * scale);
            if (coloured) {
                // The pixel's mean colour value placed on the colour range. Example: with a range
                // of 20 to 100, a mean of 60 gives 0.5, which is ramp entry 128.
                const double t = std::clamp((r.colourSum[i] / n - r.colour.low) / cSpan, 0.0, 1.0);
                const Rgb c = ramp[static_cast<std::size_t>(std::lround(t * (kSteps - 1)))];
                // Coloured pixels mix from white: a lone point shows at least 55 % of its ramp
                // colour, and the densest pixel shows the full colour.
                line[x] = Pack(MixRgb(white, c, 0.55f + 0.45f * d));
            } else {
                line[x] = Pack(MixRgb(pale, deep, d));
            }
        }
    }
    return image;
}

QRectF PlotArea(const QRectF& area, const Figure& figure) {
    // Scatter and cells figures leave room for a colour bar, matching the margins their painters
    // use.
    const bool bar = std::holds_alternative<ScatterFigure>(figure) ||
                     std::holds_alternative<CellsFigure>(figure);
    return Inside(area, AxesMargins(area, bar));
}

void PaintFigure(QPainter& p, const QRectF& area, const Figure& figure, qreal ratio) {
    p.save();
    p.fillRect(area, Qt::white);
    // Only the alternative the variant holds is painted, and save and restore hand the caller back
    // its painter state.
    if (const auto* h = std::get_if<HistogramFigure>(&figure)) PaintHistogram(p, area, *h);
    if (const auto* s = std::get_if<ScatterFigure>(&figure)) PaintScatter(p, area, *s, ratio);
    if (const auto* c = std::get_if<CellsFigure>(&figure)) PaintCells(p, area, *c);
    if (const auto* c = std::get_if<CompareFigure>(&figure)) PaintCompare(p, area, *c);
    p.restore();
}

}  // namespace dornick::analysis
