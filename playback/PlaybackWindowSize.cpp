// The playback window's size, its own horizontal scrolling, and the chart that takes the room
// the window has. The content was laid out for a width of 1920 pixels at most; a narrower window
// scrolls it, and a wider or taller one than the layout gives the chart the difference.
#include <algorithm>

#include "playback/LivePlaybackDataDlg.h"
#include "resources/ControlIds.h"
#include "resources/DialogTemplate.h"

namespace dornick {

using namespace ui;
namespace pb = ids::playback;

namespace {

// The chart's companions: the controls that move or grow with it.
std::vector<int> ChartCompanions() {
    std::vector<int> ids = {pb::kChartPlaceholder, pb::kColourBar, pb::kMaxLabel, pb::kMinLabel};
    for (int id = pb::kFirstScaleLabel; id <= pb::kLastScaleLabel; ++id) ids.push_back(id);
    for (int k = 1; k <= kPlotCount; ++k) {
        ids.push_back(pb::PlotMaxSquare(k));
        ids.push_back(pb::PlotMaxText(k));
        ids.push_back(pb::PlotMinSquare(k));
        ids.push_back(pb::PlotMinText(k));
    }
    return ids;
}

Rect Moved(Rect r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

}  // namespace

// The content's width with the margin of its left edge on the right too. The layout keeps it
// within 1920 pixels where the desktop's font allows; where texts need more, the window may grow
// and scroll as far as the content reaches, so that nothing lies out of reach.
int CLivePlaybackDataDlg::ContentWidth() {
    const DialogTemplate* tpl = FindDialogTemplate(templateId());
    if (!tpl || tpl->controls.empty()) return 0;
    int left = window().controlRect(tpl->controls.front().id).left, right = 0;
    for (const ControlTemplate& c : tpl->controls) {
        const Rect r = window().controlRect(c.id);
        left = std::min(left, r.left);
        right = std::max(right, r.right);
    }
    return right + std::max(left, 0);
}

void CLivePlaybackDataDlg::KeepChartLayout() {
    chartLayout_.clear();
    for (int id : ChartCompanions()) chartLayout_[id] = window().controlRect(id);
    layoutContentWidth_ = ContentWidth();
    // Below the chart: the row of minimums, then the margin the content keeps above its top.
    const DialogTemplate* tpl = FindDialogTemplate(templateId());
    int topMargin = window().controlRect(tpl->controls.front().id).top, lowest = 0;
    for (const ControlTemplate& c : tpl->controls)
        topMargin = std::min(topMargin, window().controlRect(c.id).top);
    for (const auto& [id, r] : chartLayout_) lowest = std::max(lowest, r.bottom);
    roomBelowChart_ =
        lowest - chartLayout_.at(pb::kChartPlaceholder).bottom + std::max(topMargin, 0);
}

void CLivePlaybackDataDlg::LayOutChartArea() {
    if (chartLayout_.empty()) return;
    const Size client = window().clientSize();
    const Rect chart = chartLayout_.at(pb::kChartPlaceholder);
    // The content reaches as far as the window shows or scrolls to, and never less than laid out.
    const int width = std::max(client.width + windowScrollMax_, layoutContentWidth_);
    const int extraWidth = width - layoutContentWidth_;
    const int extraHeight = std::max(0, client.height - roomBelowChart_ - chart.bottom);
    for (const auto& [id, laid] : chartLayout_) {
        Rect r = laid;
        if (id == pb::kChartPlaceholder) {
            r.right += extraWidth;
            r.bottom += extraHeight;
        } else if (id == pb::kColourBar) {
            r.bottom += extraHeight;
        } else if (id >= pb::kFirstScaleLabel && id <= pb::kLastScaleLabel) {
            // Eleven labels, ten steps down the chart's height.
            r = Moved(r, 0, extraHeight * (id - pb::kFirstScaleLabel) / 10);
        } else if (r.top > chart.top) {
            r = Moved(r, 0, extraHeight);  // the row of minimums, under the chart
        }
        // The limits of each plot keep their share of the chart's width.
        for (int k = 1; k <= kPlotCount; ++k) {
            if (id != pb::PlotMaxSquare(k) && id != pb::PlotMaxText(k) &&
                id != pb::PlotMinSquare(k) && id != pb::PlotMinText(k))
                continue;
            const int offset = chartLayout_.at(pb::PlotMaxSquare(k)).left - chart.left;
            r = Moved(r, offset * extraWidth / std::max(1, chart.width()), 0);
        }
        window().moveControl(id, Moved(r, -scrollOffset_, 0));
    }
}

void CLivePlaybackDataDlg::ApplyWindowSize(int width, bool minimized) {
    // No vertical scrolling: the content fits the minimum height.
    const int range = width <= fullWidth_ - kScrollSlack ? fullWidth_ - width : 0;
    windowScrollMax_ = range;
    ScrollContentTo(std::min(scrollOffset_, range));
    window().setWindowScrollBar(range, range / 10, scrollOffset_);
    // A minimised window keeps its layout for when it comes back.
    if (!minimized) LayOutChartArea();
}

void CLivePlaybackDataDlg::OnSize(int sizeType, int width, int /*height*/) {
    if (!initialised_) return;
    if (sizeType == SIZE_MAXIMIZED) ScrollContentTo(0);
    ApplyWindowSize(width, sizeType == SIZE_MINIMIZED);
    if (sizeType == SIZE_MAXIMIZED ||
        (sizeType == SIZE_RESTORED && g_lastSizeType == SIZE_MINIMIZED))
        PositionChart();
    g_lastSizeType = sizeType;
    SetTimer(TimerRelayout, 100);
}

void CLivePlaybackDataDlg::ScrollContentTo(int offset) {
    if (offset == scrollOffset_) return;
    window().scrollContent(scrollOffset_ - offset);
    scrollOffset_ = offset;
}

// Line steps are a fifth of the range, page steps half of it, each at least a pixel and no
// further than the end; the released thumb goes straight to its place.
void CLivePlaybackDataDlg::WindowScrolled(int code, int thumbPos) {
    const int range = windowScrollMax_;
    const int toLeft = scrollOffset_, toRight = range - scrollOffset_;
    int target = scrollOffset_;
    switch (code) {
        case SB_LINELEFT:
            if (toLeft > 0) target -= std::max(1, std::min(range / 5, toLeft));
            break;
        case SB_LINERIGHT:
            if (toRight > 0) target += std::max(1, std::min(range / 5, toRight));
            break;
        case SB_PAGELEFT:
            if (toLeft > 0) target -= std::max(1, std::min(range / 2, toLeft));
            break;
        case SB_PAGERIGHT:
            if (toRight > 0) target += std::max(1, std::min(range / 2, toRight));
            break;
        case SB_THUMBPOSITION:
            target = std::clamp(thumbPos, 0, std::max(range, 0));
            break;
        default:
            return;
    }
    if (target == scrollOffset_) return;
    ScrollContentTo(target);
    window().setWindowScrollBar(range, range / 10, scrollOffset_);
    SetTimer(TimerRelayout, 100);
}

}  // namespace dornick
