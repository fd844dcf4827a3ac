#pragma once
// The views as pictures, without the toolkit: what a histogram, a scatter, a cells table and a
// comparison of two runs show, and writing one to a PNG or SVG file.
#include <string>
#include <variant>
#include <vector>

#include "analysis/Views.h"

namespace dornick::analysis {

struct HistogramFigure {
    Histogram histogram;
    std::string title, xLabel;
    bool seconds = false;  // bars show time rather than samples
};

struct ScatterFigure {
    std::vector<ScatterColumns> columns;
    PlotWindow window;
    std::string title, xLabel, yLabel, colourLabel;  // colourLabel empty: density alone
};

struct CellsFigure {
    CellTable table;
    std::string title, xLabel, yLabel, valueLabel;
    bool difference = false;  // values are b - a: coloured about zero
};

struct CompareTrace {
    int run = 0;  // 0 or 1: its colour
    std::string label;
    const std::vector<float>* time = nullptr;  // seconds
    const std::vector<float>* values = nullptr;
    double offset = 0;  // subtracted from time: the run's alignment
};

struct ComparePanel {
    std::string label;  // the channel's, with its unit
    std::vector<CompareTrace> traces;
};

struct CompareFigure {
    std::string title;
    std::vector<std::string> runLabels;  // two
    std::vector<ComparePanel> panels;
    Range time;  // seconds on the common axis
};

using Figure = std::variant<HistogramFigure, ScatterFigure, CellsFigure, CompareFigure>;

// The common axis's range over every trace (each from its own offset).
Range CompareTimeRange(const CompareFigure& figure);

// Writes `figure` as PNG or SVG, chosen by the file's extension (.png, .svg), `width` x
// `height` pixels; the file takes the place of an older one only once it is complete. False,
// with `error` saying why (an unknown extension, a folder that cannot be written).
bool SaveFigure(const Figure& figure, const std::string& path, int width, int height,
                std::string& error);

}  // namespace dornick::analysis
