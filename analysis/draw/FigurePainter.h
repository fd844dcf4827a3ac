#pragma once
// Paints the views with Qt's painter: the host's window draws with these, and the files are
// written with them, so a view and its export look alike.
#include <QPainter>
#include <QRectF>

#include "analysis/draw/Figures.h"

namespace dornick::analysis {

// `ratio`: device pixels per unit of `area`, the scatter's raster is made at that resolution.
void PaintFigure(QPainter& painter, const QRectF& area, const Figure& figure, qreal ratio = 1.0);

// The plot area a figure of `area` keeps for its data, inside the axes: for mapping the mouse.
QRectF PlotArea(const QRectF& area, const Figure& figure);

// The density raster as an image: pale where few points fall, dark (or the colour channel's
// colour) where many do; transparent where none.
QImage DensityImage(const DensityRaster& raster);

// Colours of the scales: a value 0..1 on the sequential scale, and -1..1 about zero.
QColor SequentialColour(double t);
QColor DivergingColour(double t);

}  // namespace dornick::analysis
