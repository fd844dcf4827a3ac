#pragma once
// The strip chart: up to six bands of engine data scrolling from right to left like a chart
// recorder. Every append moves the picture 3 pixels to the left and draws each band's segment
// from its previous point to its new one, 14 to 11 pixels from the right edge. The picture is
// drawn off screen and the window only ever copies it.
//
// The picture is kept as a ring of columns: an append moves the ring's first column instead
// of copying the whole picture, and redraws only the columns that enter on the right. The
// pixels are the same as if every append scrolled the whole picture.
#include <cstdint>
#include <memory>
#include <vector>

#include "chart/OscilloscopeBand.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiTypes.h"

namespace dornick {

class COscilloscopeCtrl {
public:
    static constexpr int kControlId = 7050;
    static constexpr int kShift = 3;          // pixels the picture moves per append
    static constexpr int kSegmentStart = 14;  // a segment runs from right - 14 ...
    static constexpr int kSegmentEnd = 11;    // ... to right - 11, that pixel left out
    static constexpr int kGridRedraw = 6;     // columns on the right whose grid is redrawn
    static constexpr int kGridSpacing = 25;
    static constexpr int kEdge = 1;  // the window's sunken edge, on every side
    static constexpr uint32_t kBackground = 0x000000;
    static constexpr uint32_t kGrid = 0x4B4B4B;  // RGB(75, 75, 75)

    COscilloscopeCtrl();
    ~COscilloscopeCtrl();
    COscilloscopeCtrl(const COscilloscopeCtrl&) = delete;
    COscilloscopeCtrl& operator=(const COscilloscopeCtrl&) = delete;

    // Makes (or makes again) the chart window at `rect` in the parent's client area, with a
    // new blank picture of its client size; false when the picture cannot be made.
    bool Create(const ui::Rect& rect, ui::Dialog& parent);
    // Prepares the picture: background and grid, bands without a previous point. False when
    // the picture exists already or cannot be made.
    bool InitDrawing();
    // Moves the picture 3 pixels to the left and draws every band's segment to its `sample`.
    // Does nothing while there is no picture.
    void AppendColumn();

    // The drawing area, from (0, 0). Its right edge may be lowered (the part of the window
    // the dialog shows): new columns then enter there, and the window shows no more.
    const ui::Rect& clientRect() const { return clientRect_; }
    void SetClientRight(int right);
    // The window's place in the parent's client area.
    const ui::Rect& windowRect() const { return windowRect_; }
    bool HasSurface() const;

    // Bands, drawn in this order (a later one over an earlier one). The chart owns them.
    void RemoveAllBands();
    // Adds a band; it starts without a previous point, as after InitDrawing.
    COscilloscopeBand& AddBand(std::unique_ptr<COscilloscopeBand> band);
    size_t BandCount() const { return bands_.size(); }
    COscilloscopeBand& Band(size_t i) { return *bands_[i]; }
    const COscilloscopeBand& Band(size_t i) const { return *bands_[i]; }

    // What the window paints: the drawing area's pixels.
    ui::PictureView Picture() const;

    // The pixel row of `sample` (value x 100) in a band from `minimum` (row `height`) to
    // `maximum` (row 0), in single precision and cut toward zero. A band whose minimum equals
    // its maximum has no scale: its values draw on the middle row, and anything above its
    // maximum (no data) above the chart. Rows further than 2^30 away are drawn as 2^30 away,
    // which lights the same pixels.
    static int32_t RowOf(int32_t sample, int32_t minimum, int32_t maximum, int32_t height);

    uint32_t backgroundColour = kBackground;
    uint32_t gridColour = kGrid;

private:
    struct Surface;
    void Invalidate();
    // Puts the ring's first column back at column 0.
    void Unroll();

    ui::Rect clientRect_;
    ui::Rect windowRect_;
    std::vector<std::unique_ptr<COscilloscopeBand>> bands_;
    std::unique_ptr<Surface> surface_;
    ui::Dialog* parent_ = nullptr;
};

// 0x00BBGGRR as opaque 0xAARRGGBB.
constexpr uint32_t ChartArgb(uint32_t colour) {
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

}  // namespace dornick
