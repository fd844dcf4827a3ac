#pragma once
// The pictures' numbers: a histogram of a channel, the density raster of a scatter, the
// engine's time in map cells, and two runs on one time axis. All of them over the logs a view
// takes together (one log, or every log of a file).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/LogColumns.h"

namespace dornick::analysis {

// --- histogram ------------------------------------------------------------------------------

struct Histogram {
    std::vector<double> edges;    // bins + 1, ascending
    std::vector<std::size_t> counts;
    std::vector<double> seconds;  // time the samples of each bin stand for
    std::size_t total = 0;
};

// The finite range of `channel` over these logs, and the size of the columns it was taken
// from; false when no log holds a finite value of it.
bool ChannelRange(const std::vector<const LogColumns*>& logs, const std::string& channel,
                  double& low, double& high, std::size_t* values = nullptr);

// `bins` 0 chooses: Sturges' count of a round width (whole numbers for an integral channel).
// Empty when no log holds a value of the channel.
Histogram MakeHistogram(const std::vector<const LogColumns*>& logs, const std::string& channel,
                        int bins = 0, bool integral = false);

// --- scatter --------------------------------------------------------------------------------

struct Range {
    double low = 0, high = 1;
    double span() const { return high - low; }
};

struct PlotWindow {
    Range x, y;
};

// Counts per pixel of a width x height raster over `window` (row 0 at the top; a pixel takes
// [low, high) of its share of both ranges), and
// per pixel the mean of the colour channel, when one is given. Drawing a million points is
// then a pass over the points and one over the pixels.
struct DensityRaster {
    int width = 0, height = 0;
    std::vector<uint32_t> counts;
    std::vector<float> colourSum;  // empty without a colour channel
    uint32_t maxCount = 0;
    Range colour;  // the colour channel's range over every point in the window
    std::size_t points = 0;  // points inside the window
};

struct ScatterColumns {
    const std::vector<float>* x = nullptr;
    const std::vector<float>* y = nullptr;
    const std::vector<float>* colour = nullptr;
};

// The columns of each log for the names (logs without one of them left out).
std::vector<ScatterColumns> ScatterOf(const std::vector<const LogColumns*>& logs,
                                      const std::string& x, const std::string& y,
                                      const std::string& colour);

// The range of the points, a little wider so that none sits on the frame.
PlotWindow WindowAround(const std::vector<ScatterColumns>& columns);

void Rasterise(const std::vector<ScatterColumns>& columns, const PlotWindow& window, int width,
               int height, DensityRaster& raster);

// --- map cells ------------------------------------------------------------------------------

enum class CellValue { Mean, Min, Max };

struct Cell {
    double seconds = 0;
    std::size_t hits = 0;     // samples in the cell
    std::size_t samples = 0;  // of those, the ones with a value of the chosen channel
    double sum = 0, min = 0, max = 0;
    bool visited() const { return hits > 0; }
    double value(CellValue which) const;
};

struct CellTable {
    std::string x, y, value;  // channel names; value empty: time only
    CellValue which = CellValue::Mean;
    std::vector<double> xEdges, yEdges;
    std::vector<Cell> cells;  // row by row: y bin major, x bin minor
    std::size_t outside = 0;  // samples beyond the edges
    std::size_t columns() const { return xEdges.size() < 2 ? 0 : xEdges.size() - 1; }
    std::size_t rows() const { return yEdges.size() < 2 ? 0 : yEdges.size() - 1; }
    const Cell& at(std::size_t row, std::size_t column) const {
        return cells[row * columns() + column];
    }
};

// Edges a tuner's map would have for the channel: RPM every 500, throttle every 10 %, MAP every
// 10 kPa; others in about ten round steps over the values.
std::vector<double> DefaultCellEdges(const std::vector<const LogColumns*>& logs,
                                     const std::string& channel);

// The range a heat map of `t` shades over: its values where it has one (else the seconds) of
// the visited cells; a difference around zero, as far either way. False for no such cell.
bool ShadedRange(const CellTable& t, bool difference, double& low, double& high);

// A sample falls in [edge i, edge i+1); the last bin also takes its upper edge.
CellTable ComputeCells(const std::vector<const LogColumns*>& logs, const std::string& x,
                       const std::string& y, const std::string& value, CellValue which,
                       std::vector<double> xEdges, std::vector<double> yEdges);

// b minus a, cell by cell, where both runs visited the cell and have a value there; the
// seconds are b's. Both tables must share their edges.
CellTable CellDifference(const CellTable& a, const CellTable& b);

// --- two runs -------------------------------------------------------------------------------

// Where a run starts on the common axis: its first record, a sample time, or the first sample
// where a channel crosses a threshold ("tps>90").
struct Alignment {
    enum class Kind { First, Time, Event } kind = Kind::First;
    double seconds = 0;  // Time
    std::string channel;  // Event
    std::string op;       // ">", ">=", "<", "<="
    double threshold = 0;
    std::string text() const;
};

// "first", "t=12.5" (or "12.5"), or "CHANNEL>VALUE" with >, >=, < or <=. False, with `error`.
bool ParseAlignment(const std::string& text, Alignment& out, std::string& error);

// The sample time (seconds) the run is aligned at; false when the event never happens.
bool AlignmentTime(const LogColumns& log, const Alignment& align, double& seconds,
                   std::string& error);

}  // namespace dornick::analysis
