/*
 * Holds one analysis figure and repaints it through the shared painter. When the view is built
 * zoomable and the figure is a scatter, the wheel and a drag rewrite the scatter's data window in
 * place, and a double click restores the window that setFigure saved. Every interaction goes
 * through scatter(), which returns null for a non-zoomable view or a non-scatter figure, so those
 * views ignore the mouse.
 */
#include "FigureView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "analysis/draw/FigurePainter.h"

namespace dornick::host {

FigureView::FigureView(bool zoomable, QWidget* parent) : QWidget(parent), zoomable_(zoomable) {
    // Small enough for a laptop screen at twice the size: the window, not the figure, sets the room.
    setMinimumSize(320, 180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (zoomable) setToolTip(QStringLiteral("Wheel: zoom; drag: pan; double click: everything"));
}

void FigureView::setFigure(analysis::Figure figure) {
    figure_ = std::move(figure);
    // The window is saved once for each new figure, so resetZoom returns to the window the figure
    // arrived with, not to a later zoom.
    if (auto* s = scatter()) home_ = s->window;
    update();
}

analysis::ScatterFigure* FigureView::scatter() {
    return zoomable_ ? std::get_if<analysis::ScatterFigure>(&figure_) : nullptr;
}

void FigureView::resetZoom() {
    if (auto* s = scatter()) {
        s->window = home_;
        update();
    }
}

void FigureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    analysis::PaintFigure(p, QRectF(rect()), figure_, devicePixelRatioF());
}

void FigureView::wheelEvent(QWheelEvent* event) {
    auto* s = scatter();
    if (!s) return;
    const QRectF plot = analysis::PlotArea(QRectF(rect()), figure_);
    if (!plot.contains(event->position())) return;
    // Zoom about the point under the mouse: it stays where it is.
    const double factor = std::pow(0.85, event->angleDelta().y() / 120.0);
    const double fx = (event->position().x() - plot.left()) / plot.width();
    // Measured from the bottom because screen y grows downward while data y grows upward.
    const double fy = (plot.bottom() - event->position().y()) / plot.height();
    auto zoom = [factor](analysis::Range& r, double f) {
        const double at = r.low + f * r.span();
        const double span = r.span() * factor;
        // Keeps `at` at the same fraction f of the new range: for 0..10 with f 0.5 and factor
        // 0.85, at is 5 and the range becomes 0.75..9.25.
        r = {at - f * span, at - f * span + span};
    };
    zoom(s->window.x, fx);
    zoom(s->window.y, fy);
    update();
}

void FigureView::mousePressEvent(QMouseEvent* event) {
    dragFrom_ = event->position();
}

void FigureView::mouseMoveEvent(QMouseEvent* event) {
    auto* s = scatter();
    if (!s || !(event->buttons() & Qt::LeftButton)) return;
    const QRectF plot = analysis::PlotArea(QRectF(rect()), figure_);
    const QPointF d = event->position() - dragFrom_;
    // Moving the anchor on every event makes each move shift the window by the latest step only.
    dragFrom_ = event->position();
    // Negated so the points follow the mouse: dragging right lowers x; y is not negated since
    // screen y already runs downward.
    const double dx = -d.x() / plot.width() * s->window.x.span();
    const double dy = d.y() / plot.height() * s->window.y.span();
    s->window.x = {s->window.x.low + dx, s->window.x.high + dx};
    s->window.y = {s->window.y.low + dy, s->window.y.high + dy};
    update();
}

void FigureView::mouseDoubleClickEvent(QMouseEvent*) {
    resetZoom();
}

}  // namespace dornick::host
