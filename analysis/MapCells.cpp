/*
 * Bins two channels of several logs into a grid of cells. Each cell keeps the seconds and hits of
 * the samples that fall in it, and the min, max and sum of an optional value channel. Bins finds a
 * value's bin, DefaultCellEdges chooses a channel's edges, and CellDifference subtracts two tables
 * cell by cell.
 */
#include <algorithm>
#include <cmath>

#include "analysis/ChannelCatalogue.h"
#include "analysis/NiceScale.h"
#include "analysis/Views.h"

namespace dornick::analysis {
namespace {

// The bin of a value in ascending edges; -1 outside (the last bin takes its upper edge). A
// map's edges are evenly spaced but for its ends: the bin is guessed as if they all were, then
// corrected a step at a time, so that a million samples need no search each.
class Bins {
public:
    // scale_ stays 0 when there are fewer than two edges or the ends do not ascend; every guess is
    // then bin 0.
    explicit Bins(const std::vector<double>& edges) : edges_(edges) {
        if (edges.size() >= 2 && edges.back() > edges.front())
            scale_ = static_cast<double>(edges.size() - 1) / (edges.back() - edges.front());
    }

    long of(float v) const {
        if (!std::isfinite(v) || edges_.size() < 2 || v < edges_.front() || v > edges_.back())
            return -1;
        const double x = v;
        const long last = static_cast<long>(edges_.size()) - 2;
        // Take edges 0, 500, ..., 6000 (12 bins). 1750 scales to 3.5, giving bin 3, since 1500 ≤
        // 1750 < 2000. 6000 scales to 12 and is clamped to bin 11, so the last bin takes its upper
        // edge.
        long b = std::clamp(static_cast<long>((x - edges_.front()) * scale_), 0L, last);
        while (b > 0 && x < edges_[static_cast<std::size_t>(b)]) --b;
        while (b < last && x >= edges_[static_cast<std::size_t>(b) + 1]) ++b;
        return b;
    }

private:
    // This is a reference, so the edges must outlive the Bins. In ComputeCells they are the
    // table's own vectors, and the table is not moved while they are in use.
    const std::vector<double>& edges_;
    double scale_ = 0;
};

}  // namespace

double Cell::value(CellValue which) const {
    // An empty cell has no value of any kind, so NaN is returned.
    if (samples == 0) return std::nan("");
    switch (which) {
        case CellValue::Min:
            return min;
        case CellValue::Max:
            return max;
        case CellValue::Mean:
            break;
    }
    return sum / static_cast<double>(samples);
}

std::vector<double> DefaultCellEdges(const std::vector<const LogColumns*>& logs,
                                     const std::string& channel) {
    double low = 0, high = 0;
    if (!ChannelRange(logs, channel, low, high)) return {};
    const ChannelInfo* c = FindDecodedChannel(channel);
    const std::string name = c ? c->name : "";
    // Aim for about ten bins, but rpm, tps and map use fixed steps of 500, 10 and 10.
    double step = NiceStep(high - low, 10);
    if (name == "rpm") step = 500;
    if (name == "tps") step = 10;
    if (name == "map") step = 10;
    std::vector<double> edges = EdgesCovering(low, high, step);
    // A throttle map ends at 100 %.
    if (name == "tps" && high <= 100 && edges.back() > 100) edges.back() = 100;
    return edges;
}

CellTable ComputeCells(const std::vector<const LogColumns*>& logs, const std::string& x,
                       const std::string& y, const std::string& value, CellValue which,
                       std::vector<double> xEdges, std::vector<double> yEdges) {
    CellTable t;
    t.x = x;
    t.y = y;
    t.value = value;
    t.which = which;
    t.xEdges = std::move(xEdges);
    t.yEdges = std::move(yEdges);
    t.cells.assign(t.columns() * t.rows(), Cell{});
    // Too few edges on either axis leaves no cells, and the table returns empty.
    if (t.cells.empty()) return t;
    const Bins xBins(t.xEdges), yBins(t.yEdges);
    for (const LogColumns* log : logs) {
        const std::vector<float>* xs = log->find(x);
        const std::vector<float>* ys = log->find(y);
        const std::vector<float>* vs = value.empty() ? nullptr : log->find(value);
        if (!xs || !ys || (!value.empty() && !vs)) continue;
        // The loop is bounded by the weights too, since every counted sample adds its seconds.
        const std::size_t n = std::min({xs->size(), ys->size(), log->weight.size()});
        for (std::size_t i = 0; i < n; ++i) {
            const long cx = xBins.of((*xs)[i]), cy = yBins.of((*ys)[i]);
            if (cx < 0 || cy < 0) {
                // A sample off either axis is counted here, and its value is not read.
                ++t.outside;
                continue;
            }
            Cell& cell = t.cells[static_cast<std::size_t>(cy) * t.columns() + static_cast<std::size_t>(cx)];
            cell.seconds += log->weight[i];
            ++cell.hits;
            // Hits and seconds include samples whose value is not finite; samples counts only
            // finite values, so the mean is sum / samples.
            if (!vs) continue;
            const float v = (*vs)[i];
            if (!std::isfinite(v)) continue;
            // The first finite value seeds min and max, so the cell's starting fields take no
            // part.
            if (cell.samples == 0) cell.min = cell.max = v;
            cell.min = std::min(cell.min, static_cast<double>(v));
            cell.max = std::max(cell.max, static_cast<double>(v));
            cell.sum += v;
            ++cell.samples;
        }
    }
    return t;
}

CellTable CellDifference(const CellTable& a, const CellTable& b) {
    // The difference keeps b's edges, names and `which`. Each cell takes b's seconds. Where both
    // cells have samples, it holds a single sample equal to b minus a, so value() of any kind
    // returns it: means 12 and 15 give 3. Cells are matched by index.
    CellTable d = b;
    d.outside = 0;
    for (std::size_t i = 0; i < d.cells.size() && i < a.cells.size(); ++i) {
        const Cell& ca = a.cells[i];
        const Cell& cb = b.cells[i];
        Cell& out = d.cells[i];
        out = Cell{};
        out.seconds = cb.seconds;
        if (ca.samples == 0 || cb.samples == 0) continue;
        out.hits = cb.hits;
        const double diff = cb.value(b.which) - ca.value(a.which);
        out.samples = 1;
        out.sum = out.min = out.max = diff;
    }
    return d;
}

}  // namespace dornick::analysis
