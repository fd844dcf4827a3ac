#pragma once
// A view of the log analysis drawn by its painter: the histogram and the comparison as they
// are, the scatter with zoom (wheel) and pan (drag); a double click shows everything again.
#include <QWidget>

#include "analysis/draw/Figures.h"

namespace dornick::host {

class FigureView final : public QWidget {
public:
    explicit FigureView(bool zoomable, QWidget* parent = nullptr);

    void setFigure(analysis::Figure figure);
    const analysis::Figure& figure() const { return figure_; }
    // The scatter's window back to all of its points.
    void resetZoom();

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    analysis::ScatterFigure* scatter();
    bool zoomable_;
    analysis::Figure figure_;
    analysis::PlotWindow home_;
    QPointF dragFrom_;
};

}  // namespace dornick::host
