#include "platform/ui/qt/QtDialogLayout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

namespace dornick::ui {

namespace {

// The dialog font's units: a quarter of its average character width across, an eighth of its
// height down.
struct DialogUnits {
    explicit DialogUnits(const QFont& font) {
        QFontMetricsF fm(font);
        const double baseX = fm.horizontalAdvance(QStringLiteral(
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                             52.0;
        const double baseY = std::ceil(fm.height());
        perUnitX = (baseX > 0 ? baseX : 6) / 4.0;
        perUnitY = (baseY > 0 ? baseY : 13) / 8.0;
    }
    // Edges are converted, not sizes, so that controls that meet in units meet on screen.
    int y(int units) const { return int(std::lround(units * perUnitY)); }

    double perUnitX, perUnitY;
};

// Dialog units to pixels across, one scale plus the room texts asked for: pixel(e) = e * scale
// + the widening of every edge at or left of e. Edges are those of the controls and the window.
class Ruler {
public:
    struct Need {
        int left, right;  // dialog units
        int pixels;
    };

    Ruler(const DialogTemplate& tpl, std::vector<Need> needs) : needs_(std::move(needs)) {
        edges_ = {0, tpl.width};
        for (const ControlTemplate& c : tpl.controls) {
            edges_.push_back(c.x);
            edges_.push_back(c.x + c.width);
        }
        std::sort(edges_.begin(), edges_.end());
        edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
        // Left to right, so that a control sees the room given to those before it.
        std::sort(needs_.begin(), needs_.end(), [](const Need& a, const Need& b) {
            return a.right != b.right ? a.right < b.right : a.left < b.left;
        });
    }

    // The edges' pixels at `scale`, texts given their room: a control short of room takes it
    // at its right end, moving everything from there on to the right.
    void layOut(double scale) {
        pixels_.resize(edges_.size());
        for (size_t i = 0; i < edges_.size(); ++i) pixels_[i] = edges_[i] * scale;
        for (const Need& n : needs_) {
            const size_t l = index(n.left), r = index(n.right);
            const double missing = n.pixels - (pixels_[r] - pixels_[l]);
            if (missing <= 0) continue;
            for (size_t i = r; i < pixels_.size(); ++i) pixels_[i] += missing;
        }
    }
    int at(int units) const { return int(std::lround(pixels_[index(units)])); }

private:
    size_t index(int units) const {
        return size_t(std::lower_bound(edges_.begin(), edges_.end(), units) - edges_.begin());
    }

    std::vector<int> edges_;
    std::vector<Need> needs_;
    std::vector<double> pixels_;
};

// The content's width: the rightmost control and, beyond it, the margin of the leftmost.
int ContentWidth(const DialogTemplate& tpl, const Ruler& ruler) {
    int left = ruler.at(tpl.controls.front().x), right = 0;
    for (const ControlTemplate& c : tpl.controls) {
        left = std::min(left, ruler.at(c.x));
        right = std::max(right, ruler.at(c.x + c.width));
    }
    return right + std::max(left, 0);
}

QMargins MarginsOf(const QWidget* w) {
    const QRect f = w->frameGeometry(), g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                    f.bottom() - g.bottom());
}

}  // namespace

int TextWidthNeeded(const ControlTemplate& c, const QWidget* widget) {
    if (!widget || c.text.empty()) return 0;
    switch (c.kind) {
        case ControlKind::Static: {
            auto* l = qobject_cast<const QLabel*>(widget);
            // A text that wraps takes more lines rather than more width.
            return l && !l->wordWrap() ? l->sizeHint().width() : 0;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* b = qobject_cast<const QPushButton*>(widget);
            if (!b) return 0;
            // The text and the style's margins around it; not the style's least width for a
            // button, which is wider than a short text needs.
            QStyleOptionButton option;
            option.initFrom(b);
            option.text = b->text();
            const QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
            constexpr int kWide = 1000;
            const int margins = b->style()
                                    ->sizeFromContents(QStyle::CT_PushButton, &option,
                                                       QSize(kWide, text.height()), b)
                                    .width() -
                                kWide;
            return text.width() + std::max(margins, 0);
        }
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            return widget->sizeHint().width();
        case ControlKind::GroupBox: {
            auto* g = qobject_cast<const QGroupBox*>(widget);
            return g ? g->fontMetrics().horizontalAdvance(g->title()) +
                           2 * g->fontMetrics().averageCharWidth()
                     : 0;
        }
        default:
            return 0;
    }
}

namespace {
// A fixed window ends as far below its lowest control as its first control stands below its
// top: a template whose lower part holds nothing (a progress window without a button) does
// not keep it empty. A window that can be resized keeps its size; its layout uses the room.
int ContentHeight(const DialogTemplate& tpl) {
    if ((tpl.style & Resizable) || tpl.controls.empty()) return tpl.height;
    int top = tpl.height, bottom = 0;
    for (const ControlTemplate& c : tpl.controls) {
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y + c.height);
    }
    return std::min(tpl.height, bottom + top);
}
}  // namespace

TemplatePlacement PlaceTemplate(const DialogTemplate& tpl, const QFont& font,
                                const std::map<int, QWidget*>& widgets) {
    const DialogUnits units(font);
    std::vector<Ruler::Need> needs;
    for (const ControlTemplate& c : tpl.controls) {
        auto it = widgets.find(c.id);
        const int pixels = TextWidthNeeded(c, it == widgets.end() ? nullptr : it->second);
        if (pixels > 0) needs.push_back({c.x, c.x + c.width, pixels});
    }
    Ruler ruler(tpl, std::move(needs));
    double scale = units.perUnitX;
    ruler.layOut(scale);
    if (tpl.maxContentWidth > 0 && !tpl.controls.empty() &&
        ContentWidth(tpl, ruler) > tpl.maxContentWidth) {
        // The largest scale at which the content, texts measured, stays within its width;
        // below half the font's the texts alone are too wide, and the window scrolls.
        double fits = scale / 2, tooWide = scale;
        for (int i = 0; i < 30; ++i) {
            const double mid = (fits + tooWide) / 2;
            ruler.layOut(mid);
            (ContentWidth(tpl, ruler) <= tpl.maxContentWidth ? fits : tooWide) = mid;
        }
        scale = fits;
        ruler.layOut(scale);
    }

    TemplatePlacement placed;
    placed.size = QSize(ruler.at(tpl.width), units.y(ContentHeight(tpl)));
    for (const ControlTemplate& c : tpl.controls) {
        const int left = ruler.at(c.x), top = units.y(c.y);
        QRect r(left, top, ruler.at(c.x + c.width) - left, units.y(c.y + c.height) - top);
        auto it = widgets.find(c.id);
        const QWidget* w = it == widgets.end() ? nullptr : it->second;
        if (w && (c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton) &&
            c.text.empty()) {
            // A bare box is at least as large as its indicator, centred where the template
            // puts it.
            const QSize hint = w->sizeHint();
            r = QRect(r.center().x() - hint.width() / 2, r.center().y() - hint.height() / 2,
                      std::max(r.width(), hint.width()), std::max(r.height(), hint.height()));
        }
        if (w && (c.kind == ControlKind::ComboBox || c.kind == ControlKind::DropDownList)) {
            // The template's height includes the dropped list; the box itself is one line.
            r.setHeight(std::min(r.height(), w->sizeHint().height()));
        }
        placed.controls[c.id] = r;
    }
    return placed;
}

QMargins FrameMargins(const QWidget* window) {
    if (!window) return {};
    if (window->isVisible()) {
        const QMargins own = MarginsOf(window);
        if (!own.isNull()) return own;
    }
    // Not framed yet: the window manager frames a window as it frames the others.
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (parent && parent->isVisible() && !MarginsOf(parent).isNull()) return MarginsOf(parent);
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible() || w->windowType() == Qt::Popup ||
            w->windowType() == Qt::ToolTip)
            continue;
        const QMargins m = MarginsOf(w);
        if (!m.isNull()) return m;
    }
    return {};
}

QRect AvailableArea(const QWidget* window) {
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

ClientLimits LimitsWithin(QSize minimumWithFrame, int maximumWidthWithFrame, const QMargins& frame,
                          const QRect& area) {
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    ClientLimits limits;
    int width = minimumWithFrame.width(), height = minimumWithFrame.height();
    if (!area.isEmpty()) {
        width = std::min(width, area.width());
        height = std::min(height, area.height());
    }
    limits.minimum = QSize(std::max(0, width - frameWidth), std::max(0, height - frameHeight));
    if (maximumWidthWithFrame > 0)
        limits.maximumWidth = std::max(maximumWidthWithFrame - frameWidth, limits.minimum.width());
    return limits;
}

QRect FitOnArea(const QRect& client, const QMargins& frame, const QRect& area, const QSize& minimum,
                bool resizable) {
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    QSize size = client.size();
    if (resizable && !area.isEmpty())
        size = size.boundedTo(QSize(area.width() - frameWidth, area.height() - frameHeight))
                   .expandedTo(minimum);
    QRect framed(client.left() - frame.left(), client.top() - frame.top(),
                 size.width() + frameWidth, size.height() + frameHeight);
    if (!area.isEmpty()) {
        // Whole on the area where it fits; its top left corner on it where it does not.
        framed.moveLeft(
            std::clamp(framed.left(), area.left(),
                       std::max(area.left(), area.left() + area.width() - framed.width())));
        framed.moveTop(
            std::clamp(framed.top(), area.top(),
                       std::max(area.top(), area.top() + area.height() - framed.height())));
    }
    return framed;
}

}  // namespace dornick::ui
