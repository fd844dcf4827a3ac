/*
 * Keeps a toolkit-free copy of a dialog window's state: the client size, scroll bar ranges, list
 * items, selections, texts and pictures of each control, kept in `model_` and reached by control
 * id. Control and window geometry comes from dialog units converted with the 6 x 13 base units
 * below. Scroll bar values are clamped after every change to range, page or position, so a later
 * read never sees an unreachable position. Pictures are stored as views into pixels the dialog
 * owns and copied out in column order only when asked for.
 */
#include <algorithm>
#include <cmath>

#include "platform/ui/DialogWindow.h"

namespace dornick::ui {

namespace {

// The platform's standard dialog font gives 6 x 13 pixel base units: a dialog unit is a
// quarter of 6 pixels across and an eighth of 13 down.
int UnitsX(int units) {
    // The integer product is divided as a double, so halves round away from zero: UnitsX(3) is
    // lround(4.5) = 5, and UnitsX(10) is 15.
    return int(std::lround(units * 6 / 4.0));
}
int UnitsY(int units) {
    // Example: UnitsY(10) is lround(16.25) = 16.
    return int(std::lround(units * 13 / 8.0));
}
Rect PlaceControl(const ControlTemplate& c) {
    // Each edge is converted on its own rather than origin plus size, so two controls whose unit
    // edges meet still meet in pixels after rounding.
    return Rect{UnitsX(c.x), UnitsY(c.y), UnitsX(c.x + c.width), UnitsY(c.y + c.height)};
}
// Scroll bars keep their position inside the reachable range, as the platform's do.
void clampPos(ControlState& s) {
    if (s.kind != ControlKind::HScrollBar) return;
    // The highest position a thumb of `page` lines can reach. Range 0..100 with page 10 gives top
    // 91, so a position of 95 becomes 91. A page of 0 or 1 leaves top at rangeMax.
    int top = s.rangeMax - std::max(s.page - 1, 0);
    // The outer max keeps the clamp bounds ordered when the range is inverted or narrower than a
    // page; the position then settles on rangeMin.
    s.pos = std::clamp(s.pos, s.rangeMin, std::max(s.rangeMin, top));
}
}  // namespace

Picture CopyPicture(const PictureView& view) {
    Picture p;
    if (!view.pixels || view.width <= 0 || view.height <= 0) return p;
    p.width = view.width;
    p.height = view.height;
    p.pixels.resize(size_t(view.width) * size_t(view.height));
    // Reduces `firstColumn` into 0..width-1 even when it is negative: width 4 and firstColumn -1
    // give 3.
    const int first = ((view.firstColumn % view.width) + view.width) % view.width;
    for (int y = 0; y < view.height; ++y) {
        const uint32_t* row = view.pixels + size_t(y) * size_t(view.stride);
        uint32_t* out = p.pixels.data() + size_t(y) * size_t(view.width);
        // The stored columns from `first` to the end become the left part of the picture. The
        // columns before `first` follow on the right, so picture column x comes from stored column
        // (first + x) % width.
        std::copy(row + first, row + view.width, out);
        std::copy(row, row + first, out + (view.width - first));
    }
    return p;
}

ModelWindow::ModelWindow(const DialogTemplate* tpl) : model_(tpl, PlaceControl) {
    // Without a template, the client size keeps its default until resized.
    if (tpl) client_ = Size{UnitsX(tpl->width), UnitsY(tpl->height)};
}

void ModelWindow::setSizeLimits(int minWidth, int minHeight, int maxWidth) {
    minWidth_ = minWidth;
    minHeight_ = minHeight;
    maxWidth_ = maxWidth;
    // Reapplies the new limits to the current client size at once.
    resizeClient(client_.width, client_.height);
}

Size ModelWindow::resizeClient(int width, int height) {
    width = std::max(width, minWidth_);
    // A maximum width of zero or less means no upper bound; the height has no upper bound at all.
    if (maxWidth_ > 0) width = std::min(width, maxWidth_);
    client_ = Size{width, std::max(height, minHeight_)};
    return client_;
}

void ModelWindow::setWindowScrollBar(int maximum, int page, int pos) {
    ControlState& s = model_.at(kWindowScrollBar);
    // Marking the slot as a horizontal scroll bar is what lets clampPos act on it.
    s.kind = ControlKind::HScrollBar;
    s.rangeMin = 0;
    s.rangeMax = maximum;
    s.page = page;
    s.pos = pos;
    clampPos(s);
}

void ModelWindow::scrollContent(int dx) {
    // Every control is shifted sideways except the window's own scroll bar, which stays fixed
    // while the content moves.
    model_.forEach([dx](int id, ControlState& s) {
        if (id == kWindowScrollBar) return;
        s.place.left += dx;
        s.place.right += dx;
    });
}

void ModelWindow::showPicture(int id, const Rect& place, const PictureView& picture) {
    ControlState& s = model_.at(id);
    s.place = place;
    s.picture = picture;
}

Picture ModelWindow::picture(int id) const {
    const ControlState* s = model_.find(id);
    if (!s) return {};
    // A live view is copied now, so the copy reflects the pixels at the moment of the call.
    // Without a live view the previously stored copy is returned.
    return s->picture.pixels ? CopyPicture(s->picture) : s->pictureCopy;
}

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
    // An emptied combo box shows no text, as the platform's does.
    s.text.clear();
}

int ModelWindow::addString(int id, const std::string& text) {
    ControlState& s = model_.at(id);
    s.items.push_back(text);
    // Items are only appended, so the returned value is the new item's index.
    return static_cast<int>(s.items.size()) - 1;
}

void ModelWindow::setCurSel(int id, int index) {
    ControlState& s = model_.at(id);
    // An out-of-range index, including -1, clears the selection but leaves the shown text as it
    // was.
    if (index >= 0 && index < static_cast<int>(s.items.size())) {
        s.curSel = index;
        s.text = s.items[static_cast<size_t>(index)];
    } else {
        s.curSel = -1;
    }
}

}  // namespace dornick::ui
