#include <algorithm>

#include "platform/ui/DialogWindow.h"

namespace dornick::ui {

namespace {
// Scroll bars keep their position inside the reachable range, as the platform's do.
void clampPos(ControlState& s) {
    if (s.kind != ControlKind::HScrollBar) return;
    int top = s.rangeMax - std::max(s.page - 1, 0);
    s.pos = std::clamp(s.pos, s.rangeMin, std::max(s.rangeMin, top));
}
}  // namespace

void ModelWindow::setRange(int id, int minimum, int maximum) {
    ControlState& s = model_.at(id);
    s.rangeMin = minimum;
    s.rangeMax = maximum;
    clampPos(s);
}

void ModelWindow::setPage(int id, int page) {
    ControlState& s = model_.at(id);
    s.page = page;
    clampPos(s);
}

void ModelWindow::setPos(int id, int pos) {
    ControlState& s = model_.at(id);
    s.pos = pos;
    clampPos(s);
}

void ModelWindow::range(int id, int& minimum, int& maximum, int& page) {
    const ControlState& s = model_.at(id);
    minimum = s.rangeMin;
    maximum = s.rangeMax;
    page = s.page;
}

void ModelWindow::resetContent(int id) {
    ControlState& s = model_.at(id);
    s.items.clear();
    s.curSel = -1;
}

int ModelWindow::addString(int id, const std::string& text) {
    ControlState& s = model_.at(id);
    s.items.push_back(text);
    return static_cast<int>(s.items.size()) - 1;
}

void ModelWindow::setCurSel(int id, int index) {
    ControlState& s = model_.at(id);
    if (index >= 0 && index < static_cast<int>(s.items.size())) {
        s.curSel = index;
        s.text = s.items[static_cast<size_t>(index)];
    } else {
        s.curSel = -1;
    }
}

}  // namespace dornick::ui
