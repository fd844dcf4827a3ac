/*
 * Turns named channels of several logs into a density picture. ScatterOf picks each log's x, y and
 * optional colour columns, WindowAround takes their finite extent plus a margin, and Rasterise
 * bins every point of every log into a pixel grid over that window, summing the colour value per
 * pixel. The columns are held by pointer, so the logs must outlive the ScatterColumns and any
 * raster made from them.
 */
#include <algorithm>
#include <cmath>

#include "analysis/NiceScale.h"
#include "analysis/Views.h"

namespace dornick::analysis {

std::vector<ScatterColumns> ScatterOf(const std::vector<const LogColumns*>& logs,
                                      const std::string& x, const std::string& y,
                                      const std::string& colour) {
    std::vector<ScatterColumns> out;
    for (const LogColumns* log : logs) {
        // An empty colour name asks for no colour channel, so its null pointer is kept. A named
        // colour that the log lacks drops the log, just as a missing x or y does.
        ScatterColumns c{log->find(x), log->find(y), colour.empty() ? nullptr : log->find(colour)};
        if (!c.x || !c.y || (!colour.empty() && !c.colour)) continue;
        out.push_back(c);
    }
    return out;
}

PlotWindow WindowAround(const std::vector<ScatterColumns>& columns) {
    PlotWindow w;
    bool any = false;
    auto widen = [&any](Range& r, const std::vector<float>& v, bool first) {
        double lo = 0, hi = 0;
        if (!FiniteRange(v.data(), v.size(), lo, hi)) return false;
        r.low = first ? lo : std::min(r.low, lo);
        r.high = first ? hi : std::max(r.high, hi);
        return true;
    };
    for (const ScatterColumns& c : columns) {
        const bool first = !any;
        // The && means y is widened only when x had a finite value. A log counts only when both
        // did, so until one counts, each log starts the window afresh.
        if (widen(w.x, *c.x, first) && widen(w.y, *c.y, first)) any = true;
    }
    for (Range* r : {&w.x, &w.y}) {
        if (!any) *r = {0, 1};
        // Example: x from 10 to 110 gets 3 on each side, giving 7 to 113. A single value of 200
        // (span 0) gets max(1, 10) = 10, giving 190 to 210, and a lone 0 gets 1, giving -1 to 1.
        const double margin = r->span() > 0 ? r->span() * 0.03 : std::max(1.0, std::abs(r->low) * 0.05);
        r->low -= margin;
        r->high += margin;
    }
    return w;
}

void Rasterise(const std::vector<ScatterColumns>& columns, const PlotWindow& window, int width,
               int height, DensityRaster& r) {
    r.width = std::max(0, width);
    r.height = std::max(0, height);
    const std::size_t pixels = static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height);
    r.counts.assign(pixels, 0);
    const bool coloured = !columns.empty() && columns.front().colour != nullptr;
    r.colourSum.assign(coloured ? pixels : 0, 0.0f);
    r.maxCount = 0;
    r.points = 0;
    r.colour = {0, 1};
    if (pixels == 0 || !(window.x.span() > 0) || !(window.y.span() > 0)) return;

    // Pixel (px, py) holds x in [low + px * dx, low + (px + 1) * dx), and y likewise counted
    // from the bottom row.
    const double sx = r.width / window.x.span(), sy = r.height / window.y.span();
    const double x0 = window.x.low, y0 = window.y.low;
    bool colourSeen = false;
    float cLow = 0, cHigh = 0;
    for (const ScatterColumns& c : columns) {
        const std::size_t n = std::min(c.x->size(), c.y->size());
        const float* xs = c.x->data();
        const float* ys = c.y->data();
        const float* cs = coloured && c.colour ? c.colour->data() : nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            const double fx = (xs[i] - x0) * sx, fy = (ys[i] - y0) * sy;
            // NaN fails both tests.
            if (!(fx >= 0 && fx < r.width && fy >= 0 && fy < r.height)) continue;
            // fy counts up from the window's low edge, but image rows count down from the top. So
            // in a 100-row raster fy 0.3 is row 99.
            const std::size_t row = static_cast<std::size_t>(r.height - 1) - static_cast<std::size_t>(fy);
            const std::size_t p = row * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(fx);
            if (cs) {
                const float v = cs[i];
                // A point with a colour column but no finite colour value is left out of the
                // counts too, so colourSum / counts stays a true mean for every pixel.
                if (!std::isfinite(v)) continue;
                r.colourSum[p] += v;
                if (!colourSeen) cLow = cHigh = v;
                cLow = std::min(cLow, v);
                cHigh = std::max(cHigh, v);
                colourSeen = true;
            }
            ++r.counts[p];
            ++r.points;
        }
    }
    for (uint32_t n : r.counts) r.maxCount = std::max(r.maxCount, n);
    if (colourSeen) r.colour = {cLow, cHigh};
}

}  // namespace dornick::analysis
