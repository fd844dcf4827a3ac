#pragma once
// Where a dialog's controls go, and how large its window may be: the layout rules of the Qt
// windows in one place.
//
// A template places its controls in dialog units. They are turned into pixels through the
// dialog font, as the platform does (a quarter of the font's average character width across, an
// eighth of its height down), and then every text is measured: where a control's text needs
// more room than its units give, everything to the right of the control moves over by the
// difference, so that no text is cut and no two controls meet that did not meet in units. A
// template designed for content of a bounded width is placed in units small enough for the
// content, texts measured, to stay within it.
#include <QMargins>
#include <QRect>
#include <QSize>
#include <map>

#include "resources/DialogTemplate.h"

class QFont;
class QWidget;

namespace dornick::ui {

struct TemplatePlacement {
    std::map<int, QRect> controls;  // by control id, in the client area
    QSize size;                     // the client area at the template's own size
};

// Places `tpl` in `font`; `widgets` are its controls, made already, by id (their texts, styles
// and size hints are measured).
TemplatePlacement PlaceTemplate(const DialogTemplate& tpl, const QFont& font,
                                const std::map<int, QWidget*>& widgets);

// The room a control needs across for its text to be read whole (0: no text to fit).
int TextWidthNeeded(const ControlTemplate& c, const QWidget* widget);

// --- The window on its screen ---------------------------------------------------------------
// The frame the window manager puts around `window`: its own once it has one, else that of the
// window it belongs to (or another shown top-level), else none.
QMargins FrameMargins(const QWidget* window);
// The area of `window`'s screen that windows may take (without panels and docks).
QRect AvailableArea(const QWidget* window);

// Size limits as the platform counts them, the frame included, for a window with `frame` on a
// screen with `area` available: never larger than the area (a minimum larger than the screen
// would put the window's lower part, with its scroll bar, out of reach). In client pixels.
struct ClientLimits {
    QSize minimum;
    int maximumWidth = 0;  // 0: no limit
};
ClientLimits LimitsWithin(QSize minimumWithFrame, int maximumWidthWithFrame, const QMargins& frame,
                          const QRect& area);
// Where a window with this client geometry and frame stays whole on `area`: its client size cut
// to what fits (never below `minimum`) when it is resizable, and its frame moved inside. Returns
// the frame's rectangle (a window's position is its frame's); the client is that less `frame`.
QRect FitOnArea(const QRect& client, const QMargins& frame, const QRect& area, const QSize& minimum,
                bool resizable);

}  // namespace dornick::ui
