#include "chart/OscilloscopeCtrl.h"

#include <QImage>
#include <algorithm>
#include <utility>

#include "chart/LinePixels.h"

namespace dornick {

// The off-screen picture: a QImage whose first `ringWidth` columns form the ring (picture
// column x is stored in column (first + x) % ringWidth); columns beyond the drawing area keep
// what they held when it was narrowed.
struct COscilloscopeCtrl::Surface {
    QImage image;
    uint32_t* pixels = nullptr;
    int stride = 0;
    int ringWidth = 0;
    int first = 0;
    std::vector<uint8_t> gridRow;  // 1 where a grid line crosses a column

    uint32_t* row(int y) { return pixels + size_t(y) * size_t(stride); }
    int width() const { return image.width(); }
    int height() const { return image.height(); }
};

COscilloscopeCtrl::COscilloscopeCtrl() = default;

COscilloscopeCtrl::~COscilloscopeCtrl() {
    surface_.reset();
    while (!bands_.empty()) bands_.pop_back();
}

bool COscilloscopeCtrl::Create(const ui::Rect& rect, ui::Dialog& parent) {
    parent_ = &parent;
    windowRect_ = rect;
    clientRect_ = ui::Rect{0, 0, std::max(0, rect.width() - 2 * kEdge),
                           std::max(0, rect.height() - 2 * kEdge)};
    surface_ = std::make_unique<Surface>();
    if (InitDrawing()) return true;
    // The window stands at its new place, empty.
    Invalidate();
    return false;
}

bool COscilloscopeCtrl::HasSurface() const {
    return surface_ && !surface_->image.isNull();
}

bool COscilloscopeCtrl::InitDrawing() {
    if (!surface_) surface_ = std::make_unique<Surface>();
    Surface& s = *surface_;
    if (!s.image.isNull()) return false;
    const int w = clientRect_.width(), h = clientRect_.height();
    if (w <= 0 || h <= 0) return false;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return false;
    s.image = std::move(image);
    s.pixels = reinterpret_cast<uint32_t*>(s.image.bits());
    s.stride = int(s.image.bytesPerLine() / 4);

    // Lines every 25 rows from the top; the first, third, fifth ... three rows thick.
    s.gridRow.assign(size_t(h), 0);
    int line = 0;
    for (int y = clientRect_.top; y < clientRect_.bottom; y += kGridSpacing, ++line) {
        for (int r = y - 1; r <= y + 1; ++r) {
            if ((r == y || line % 2 == 0) && r >= 0 && r < h) s.gridRow[size_t(r)] = 1;
        }
    }
    const uint32_t background = ChartArgb(backgroundColour), grid = ChartArgb(gridColour);
    for (int y = 0; y < h; ++y) std::fill_n(s.row(y), w, s.gridRow[size_t(y)] ? grid : background);
    s.ringWidth = w;
    s.first = 0;

    for (auto& band : bands_) band->currentY = band->previousY = clientRect_.bottom + 1;
    Invalidate();
    return true;
}

void COscilloscopeCtrl::Unroll() {
    Surface& s = *surface_;
    if (s.first != 0 && s.ringWidth > 0) {
        for (int y = 0; y < s.height(); ++y) {
            uint32_t* row = s.row(y);
            std::rotate(row, row + s.first, row + s.ringWidth);
        }
    }
    s.first = 0;
}

void COscilloscopeCtrl::SetClientRight(int right) {
    clientRect_.right = right;
    if (!HasSurface()) return;
    Unroll();
    surface_->ringWidth = std::clamp(right, 0, surface_->width());
    Invalidate();
}

void COscilloscopeCtrl::AppendColumn() {
    if (!HasSurface()) return;
    Surface& s = *surface_;
    const int W = s.width(), H = s.height();
    const int R = std::clamp(clientRect_.right, 0, W);
    if (R != s.ringWidth) {
        Unroll();
        s.ringWidth = R;
    }
    const int bottom = clientRect_.bottom;
    const uint32_t background = ChartArgb(backgroundColour), grid = ChartArgb(gridColour);

    if (R > 0) {
        // The picture moves 3 columns to the left: the ring turns by 3.
        s.first = (s.first + kShift) % R;
        auto stored = [&s, R](int x) {
            const int c = s.first + x;
            return c >= R ? c - R : c;
        };
        // The six rightmost columns get what filling the three rightmost with the background
        // and then scrolling the whole picture would leave: the three that held the fill now
        // lie three to the left and are background; the three that enter get the columns
        // just beyond the drawing area where the picture has them, the background where it
        // does not. Then the grid over all six.
        static_assert(kGridRedraw == 2 * kShift);
        int column[kGridRedraw], source[kGridRedraw];
        int n = 0;
        for (int x = std::max(0, R - kGridRedraw); x < R; ++x, ++n) {
            column[n] = stored(x);
            source[n] = x >= R - kShift && x + kShift < W ? x + kShift : -1;
        }
        for (int y = 0; y < H; ++y) {
            uint32_t* row = s.row(y);
            for (int j = 0; j < n; ++j)
                row[column[j]] = source[j] >= 0 ? row[source[j]] : background;
            if (s.gridRow[size_t(y)])
                for (int j = 0; j < n; ++j) row[column[j]] = grid;
        }
        for (auto& band : bands_) {
            const int32_t y = RowOf(band->sample, band->minimum, band->maximum, bottom);
            band->currentY = y;
            if (band->previousY == bottom + 1) band->previousY = y;
            const uint32_t colour = ChartArgb(band->pen.colour);
            chart::ForEachLinePixel(R - kSegmentStart, band->previousY, R - kSegmentEnd, y, R, H,
                                    [&](int x, int py) { s.row(py)[stored(x)] = colour; });
            band->previousY = y;
        }
    } else {
        // No column to draw in; the bands still move on to their new points.
        for (auto& band : bands_) {
            band->currentY = band->previousY =
                RowOf(band->sample, band->minimum, band->maximum, bottom);
        }
    }
    Invalidate();
}

void COscilloscopeCtrl::RemoveAllBands() {
    while (!bands_.empty()) bands_.pop_back();
}

COscilloscopeBand& COscilloscopeCtrl::AddBand(std::unique_ptr<COscilloscopeBand> band) {
    band->currentY = band->previousY = clientRect_.bottom + 1;
    bands_.push_back(std::move(band));
    return *bands_.back();
}

ui::PictureView COscilloscopeCtrl::Picture() const {
    if (!HasSurface()) return {};
    const Surface& s = *surface_;
    return ui::PictureView{s.pixels, s.stride, s.ringWidth, s.height(), s.first};
}

void COscilloscopeCtrl::Invalidate() {
    if (parent_) parent_->window().showPicture(kControlId, windowRect_, Picture());
}

int32_t COscilloscopeCtrl::RowOf(int32_t sample, int32_t minimum, int32_t maximum, int32_t height) {
    const int64_t span = int64_t{maximum} - minimum;
    const float h = static_cast<float>(height);
    const float v = static_cast<float>(sample) / 100.0f;
    float y;
    if (span == 0) {
        if (int64_t{sample} <= int64_t{maximum} * 100) return height / 2;
        y = h - (v - static_cast<float>(minimum)) * h;
    } else {
        y = h - (v - static_cast<float>(minimum)) * h / static_cast<float>(span);
    }
    constexpr float kFar = 1073741824.0f;  // 2^30
    if (!(y > -kFar)) return -(1 << 30);
    if (!(y < kFar)) return 1 << 30;
    return static_cast<int32_t>(y);
}

}  // namespace dornick
