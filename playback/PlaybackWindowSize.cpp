// The playback window's size and its own horizontal scrolling. The window may be narrower than
// its content (the chart lies on the right); it then scrolls the content itself.
#include <algorithm>

#include "playback/LivePlaybackDataDlg.h"
#include "resources/ControlIds.h"
#include "resources/DialogTemplate.h"

namespace dornick {

using namespace ui;

// The content's width with the margin of its left edge on the right too. The size rules were
// made for a content 1920 pixels wide; a wider dialog font makes it wider, and the window may
// then grow and scroll as far as the content reaches, so that nothing lies out of reach.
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

void CLivePlaybackDataDlg::OnSize(int sizeType, int width, int /*height*/) {
    if (!initialised_) return;
    // No vertical scrolling: the content fits the minimum height.
    const int range = width <= fullWidth_ - kScrollSlack ? fullWidth_ - width : 0;
    if (sizeType == SIZE_MAXIMIZED) ScrollContentTo(0);
    windowScrollMax_ = range;
    ScrollContentTo(std::min(scrollOffset_, range));
    window().setWindowScrollBar(range, range / 10, scrollOffset_);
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
