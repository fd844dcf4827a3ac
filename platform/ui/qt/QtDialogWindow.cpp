#include "platform/ui/qt/QtDialogWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/ui/Dialog.h"
#include "platform/ui/UiBackend.h"
#include "platform/ui/qt/QtControls.h"

namespace dornick::ui {

namespace {

// The desktop's own font, at the size the user chose (and with the display's scaling): the
// dialog units follow it, so the templates keep their proportions and their text is as readable
// as the rest of the desktop.
QFont dialogFont() {
    return QApplication::font();
}

// Where a window of `size` opens: centred over the window it belongs to, or over the screen.
QPoint centredPosition(const QSize& size, QWidget* parent) {
    QWidget* anchor = parent ? parent->window() : QApplication::activeWindow();
    QRect area;
    if (anchor && anchor->isVisible()) {
        area = anchor->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    return area.center() - QPoint(size.width() / 2, size.height() / 2);
}

QString toQt(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), qsizetype(s.size()));
}
std::string fromQt(const QString& s) {
    return s.toLocal8Bit().toStdString();
}

Qt::Alignment labelAlignment(unsigned style) {
    Qt::Alignment h = Qt::AlignLeft;
    if (style & AlignRight) h = Qt::AlignRight;
    if (style & AlignCenter) h = Qt::AlignHCenter;
    return h | Qt::AlignVCenter;
}

}  // namespace

void ColourSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (colour_) {
        const uint32_t c = *colour_;
        p.fillRect(r.adjusted(1, 1, -1, -1),
                   QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
}

void PictureControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The platform's static edge: shadow above and to the left, light below and to the right.
    const QRect r = rect();
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const PictureView& v = picture_;
    if (!v.pixels || v.width <= 0 || v.height <= 0) return;
    p.setClipRect(r.adjusted(1, 1, -1, -1));
    const int first = ((v.firstColumn % v.width) + v.width) % v.width;
    const qsizetype bytesPerLine = qsizetype(v.stride) * 4;
    // The ring's two halves side by side, wrapped without copying the pixels.
    const QImage right(reinterpret_cast<const uchar*>(v.pixels + first), v.width - first, v.height,
                       bytesPerLine, QImage::Format_ARGB32_Premultiplied);
    p.drawImage(1, 1, right);
    if (first > 0) {
        const QImage left(reinterpret_cast<const uchar*>(v.pixels), first, v.height, bytesPerLine,
                          QImage::Format_ARGB32_Premultiplied);
        p.drawImage(1 + v.width - first, 1, left);
    }
}

DialogUnits::DialogUnits(const QFont& font) {
    QFontMetricsF fm(font);
    baseX_ = fm.horizontalAdvance(
                 QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
             52.0;
    baseY_ = std::ceil(fm.height());
    if (baseX_ <= 0) baseX_ = 6;
    if (baseY_ <= 0) baseY_ = 13;
}

int DialogUnits::x(int units) const {
    return int(std::lround(units * baseX_ / 4.0));
}
int DialogUnits::y(int units) const {
    return int(std::lround(units * baseY_ / 8.0));
}

QRect DialogUnits::toPixels(int x0, int y0, int width, int height) const {
    const int left = x(x0), top = y(y0);
    return QRect(left, top, x(x0 + width) - left, y(y0 + height) - top);
}

// The QDialog: routes the keyboard and the close box to the dialog's handlers, the way the
// platform's dialog manager does.
class QtDialogWidget final : public QDialog {
public:
    QtDialogWidget(QtDialogWindow& window, QWidget* parent) : QDialog(parent), window_(window) {}

    // Escape and the close box.
    void reject() override { window_.owner().handleCancel(); }
    void accept() override { window_.owner().handleOk(); }

    void watchFocus(QWidget* w, int id) {
        focusIds_[w] = id;
        w->installEventFilter(this);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (enter && (e->modifiers() & ~Qt::KeypadModifier) == 0) {
            // Enter presses the default button, or means OK when there is none.
            for (QPushButton* b : findChildren<QPushButton*>()) {
                if (b->isDefault() && b->isVisible()) {
                    if (b->isEnabled()) b->click();
                    return;
                }
            }
            window_.owner().handleOk();
            return;
        }
        QDialog::keyPressEvent(e);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            auto* fe = static_cast<QFocusEvent*>(event);
            // Opening a combo's own list, or another application's window, keeps the focus
            // where it is as far as the dialog is concerned.
            const bool leaves =
                fe->reason() != Qt::PopupFocusReason && fe->reason() != Qt::ActiveWindowFocusReason;
            auto it = focusIds_.find(watched);
            if (leaves && it != focusIds_.end()) {
                // Delivered once the focus has settled, so that a handler may open a box.
                const int id = it->second;
                QTimer::singleShot(0, this, [this, id] {
                    if (!window_.ended()) window_.owner().handleKillFocus(id);
                });
            }
        }
        return QDialog::eventFilter(watched, event);
    }

    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate) window_.owner().handleActivate();
        return QDialog::event(e);
    }

    void resizeEvent(QResizeEvent* e) override {
        QDialog::resizeEvent(e);
        window_.resized();
    }
    void changeEvent(QEvent* e) override {
        QDialog::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange) window_.resized();
    }

private:
    QtDialogWindow& window_;
    std::map<QObject*, int> focusIds_;
};

QtDialogWindow::QtDialogWindow(Dialog& owner, const DialogTemplate& tpl, QWidget* parent)
    : owner_(owner),
      dialog_(std::make_unique<QtDialogWidget>(*this, parent)),
      units_(dialogFont()) {
    QDialog* d = dialog_.get();
    d->setFont(dialogFont());
    d->setObjectName(QString::number(tpl.id));
    d->setWindowTitle(toQt(windowTitle(tpl)));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (tpl.style & CloseBox) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (tpl.style & Resizable) flags |= Qt::WindowMinMaxButtonsHint;
    d->setWindowFlags(flags);
    d->setSizeGripEnabled(false);
    const QSize size(units_.x(tpl.width), units_.y(tpl.height));
    if (tpl.style & Resizable)
        d->resize(size);
    else
        d->setFixedSize(size);
    buildControls(tpl);
    // Placed now, so that the boxes and file dialogs it opens before it shows (while it starts
    // its work) centre over where it will be rather than in the screen's corner.
    d->move(centredPosition(d->size(), parent));
}

QtDialogWindow::~QtDialogWindow() {
    stopTimers();
    timers_.clear();
}

QDialog* QtDialogWindow::dialog() const {
    return dialog_.get();
}

QWidget* QtDialogWindow::control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second.data();
}

void QtDialogWindow::buildControls(const DialogTemplate& tpl) {
    for (const ControlTemplate& c : tpl.controls) {
        QWidget* w = makeControl(c);
        w->setObjectName(QString::number(c.id));
        if (c.style & Disabled) w->setEnabled(false);
        controls_[c.id] = w;
        // Group frames lie behind the controls they hold.
        if (c.kind == ControlKind::GroupBox) w->lower();
    }
    // Tab order follows the template, as on the platform.
    QWidget* previous = nullptr;
    for (const ControlTemplate& c : tpl.controls) {
        QWidget* w = control(c.id);
        if (!w || w->focusPolicy() == Qt::NoFocus) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QWidget* QtDialogWindow::makeControl(const ControlTemplate& c) {
    QDialog* d = dialog_.get();
    QRect r = units_.toPixels(c.x, c.y, c.width, c.height);
    const int id = c.id;
    switch (c.kind) {
        case ControlKind::Static: {
            if (c.style & Sunken) {
                auto* s = new ColourSwatch(d);
                s->setGeometry(r);
                return s;
            }
            auto* l = new QLabel(toQt(c.text), d);
            l->setTextFormat(Qt::PlainText);
            // Texts wrap, from the top, where the template leaves room for more than one line.
            const bool lines = r.height() >= 2 * units_.y(8);
            l->setWordWrap(lines);
            l->setAlignment(lines ? (labelAlignment(c.style) & ~Qt::AlignVCenter) | Qt::AlignTop
                                  : labelAlignment(c.style));
            l->setGeometry(r);
            return l;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* b = new QPushButton(toQt(c.text), d);
            b->setAutoDefault(false);
            b->setDefault(c.kind == ControlKind::DefPushButton);
            b->setGeometry(r);
            QObject::connect(b, &QPushButton::clicked, d, [this, id] {
                if (id == IDOK)
                    owner_.handleOk();
                else if (id == IDCANCEL)
                    owner_.handleCancel();
                else
                    owner_.handleCommand(id);
            });
            return b;
        }
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: {
            QAbstractButton* b;
            if (c.kind == ControlKind::CheckBox) {
                auto* cb = new DialogCheckBox(toQt(c.text), d);
                cb->setTristate((c.style & ThreeState) != 0);
                b = cb;
            } else {
                b = new DialogRadioButton(d);
                b->setText(toQt(c.text));
            }
            // A bare box is at least as large as its indicator, centred where the template
            // puts it.
            if (c.text.empty()) {
                QSize hint = b->sizeHint();
                r = QRect(r.center().x() - hint.width() / 2, r.center().y() - hint.height() / 2,
                          std::max(r.width(), hint.width()), std::max(r.height(), hint.height()));
            }
            b->setGeometry(r);
            QObject::connect(b, &QAbstractButton::clicked, d,
                             [this, id] { owner_.handleCommand(id); });
            return b;
        }
        case ControlKind::ProgressBar: {
            auto* p = new QProgressBar(d);
            p->setTextVisible(false);
            p->setRange(0, 100);
            p->setValue(0);
            p->setGeometry(r);
            ranges_[id] = Range{};
            return p;
        }
        case ControlKind::ComboBox:
        case ControlKind::DropDownList: {
            auto* cb = new QComboBox(d);
            const bool editable = c.kind == ControlKind::ComboBox;
            cb->setEditable(editable);
            cb->setMaxVisibleItems(std::max(5, c.height / 10));
            // The template's height includes the dropped list; the box itself is one line.
            r.setHeight(std::min(r.height(), cb->sizeHint().height()));
            cb->setGeometry(r);
            if (editable) {
                cb->setInsertPolicy(QComboBox::NoInsert);
                // A field without a list shows no arrow.
                if (!(c.style & VScroll))
                    cb->setStyleSheet(QStringLiteral(
                        "QComboBox { border: 1px solid palette(mid); border-radius: 2px;"
                        " padding: 1px 3px; background: palette(base); }"
                        "QComboBox:disabled { background: palette(window); color: palette(text); }"
                        "QComboBox::drop-down { width: 0px; border: none; }"
                        "QComboBox::down-arrow { image: none; }"));
                QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, d,
                                 [this, id] { owner_.handleEditChange(id); });
                dialog_->watchFocus(cb, id);
            }
            QObject::connect(cb, &QComboBox::activated, d,
                             [this, id] { owner_.handleSelChange(id); });
            return cb;
        }
        case ControlKind::HScrollBar: {
            auto* sb = new QScrollBar(Qt::Horizontal, d);
            // The bar moves only where the dialog puts it, as on the platform.
            sb->setTracking(false);
            sb->setGeometry(r);
            ranges_[id] = Range{0, 100, 0, 0};
            sb->setRange(0, 100);
            QObject::connect(sb, &QAbstractSlider::actionTriggered, d,
                             [this, id](int action) { userScrolled(id, action); });
            QObject::connect(sb, &QAbstractSlider::sliderMoved, d,
                             [this, id](int position) { thumbTracked(id, position); });
            QObject::connect(sb, &QAbstractSlider::sliderReleased, d,
                             [this, id] { thumbReleased(id); });
            return sb;
        }
        case ControlKind::GroupBox: {
            auto* g = new QGroupBox(toQt(c.text), d);
            g->setGeometry(r);
            return g;
        }
    }
    auto* l = new QLabel(d);
    l->setGeometry(r);
    return l;
}

void QtDialogWindow::userScrolled(int id, int action) {
    auto* sb = qobject_cast<QScrollBar*>(control(id));
    if (!sb) return;
    int code;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINELEFT;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINERIGHT;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGELEFT;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGERIGHT;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = SB_LEFT;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = SB_RIGHT;
            break;
        default:
            // The release of a dragged thumb: reported by thumbReleased; undo Qt's own move.
            sb->setSliderPosition(ranges_[id].pos);
            return;
    }
    const int proposed = sb->sliderPosition();
    owner_.handleScroll(id, code, proposed);
    owner_.handleScroll(id, SB_ENDSCROLL, 0);
    // Whatever the dialog set stands; Qt would otherwise apply its own step.
    if (control(id)) sb->setSliderPosition(ranges_[id].pos);
}

void QtDialogWindow::thumbTracked(int id, int position) {
    owner_.handleScroll(id, SB_THUMBTRACK, position);
}

void QtDialogWindow::thumbReleased(int id) {
    auto* sb = qobject_cast<QScrollBar*>(control(id));
    if (!sb) return;
    owner_.handleScroll(id, SB_THUMBPOSITION, sb->sliderPosition());
    owner_.handleScroll(id, SB_ENDSCROLL, 0);
    if (control(id)) sb->setSliderPosition(ranges_[id].pos);
}

void QtDialogWindow::setText(int id, const std::string& text) {
    QWidget* w = control(id);
    const QString t = toQt(text);
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else if (auto* pb = qobject_cast<QProgressBar*>(w)) {
        // Written on the bar. Qt replaces only "%p", "%v" and "%m" in it, which a percentage
        // followed by a space never forms.
        pb->setFormat(t);
        pb->setTextVisible(!t.isEmpty());
    }
    else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        if (cb->isEditable())
            cb->setEditText(t);
        else
            cb->setCurrentIndex(cb->findText(t, Qt::MatchFixedString));
    }
}

std::string QtDialogWindow::text(int id) {
    QWidget* w = control(id);
    if (auto* l = qobject_cast<QLabel*>(w)) return fromQt(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return fromQt(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return fromQt(g->title());
    if (auto* pb = qobject_cast<QProgressBar*>(w))
        return pb->isTextVisible() ? fromQt(pb->text()) : std::string();
    if (auto* cb = qobject_cast<QComboBox*>(w)) return fromQt(cb->currentText());
    return {};
}

void QtDialogWindow::setEnabled(int id, bool enabled) {
    if (QWidget* w = control(id)) w->setEnabled(enabled);
}

bool QtDialogWindow::isEnabled(int id) {
    QWidget* w = control(id);
    return w && w->isEnabledTo(dialog_.get());
}

void QtDialogWindow::setCheck(int id, int state) {
    QWidget* w = control(id);
    if (auto* cb = qobject_cast<QCheckBox*>(w)) {
        const Qt::CheckState wanted = state == Indeterminate && cb->isTristate()
                                          ? Qt::PartiallyChecked
                                      : state ? Qt::Checked
                                              : Qt::Unchecked;
        // Qt repaints a check box on every setCheckState, changed or not; a window that sets
        // its marks on every sample would repaint them all each time.
        if (cb->checkState() != wanted) cb->setCheckState(wanted);
    } else if (auto* rb = qobject_cast<QRadioButton*>(w)) {
        rb->setChecked(state != 0);
    }
}

int QtDialogWindow::check(int id) {
    QWidget* w = control(id);
    if (auto* cb = qobject_cast<QCheckBox*>(w)) {
        switch (cb->checkState()) {
            case Qt::Checked:
                return Checked;
            case Qt::PartiallyChecked:
                return Indeterminate;
            default:
                return Unchecked;
        }
    }
    if (auto* rb = qobject_cast<QRadioButton*>(w)) return rb->isChecked() ? Checked : Unchecked;
    return Unchecked;
}

void QtDialogWindow::applyRange(int id) {
    Range& r = ranges_[id];
    QWidget* w = control(id);
    if (auto* sb = qobject_cast<QScrollBar*>(w)) {
        // The last reachable position is one page short of the maximum.
        const int top = std::max(r.min, r.max - std::max(r.page - 1, 0));
        r.pos = std::clamp(r.pos, r.min, top);
        const QSignalBlocker block(sb);
        sb->setRange(r.min, top);
        sb->setPageStep(std::max(r.page, 1));
        sb->setSingleStep(1);
        sb->setValue(r.pos);
    } else if (auto* pb = qobject_cast<QProgressBar*>(w)) {
        const int lo = std::min(r.min, r.max), hi = std::max(r.min, r.max);
        r.pos = std::clamp(r.pos, lo, hi);
        pb->setRange(lo, hi);
        pb->setValue(r.pos);
    }
}

void QtDialogWindow::setRange(int id, int minimum, int maximum) {
    if (!ranges_.count(id)) return;
    ranges_[id].min = minimum;
    ranges_[id].max = maximum;
    applyRange(id);
}

void QtDialogWindow::setPage(int id, int page) {
    if (!ranges_.count(id)) return;
    ranges_[id].page = std::max(page, 0);
    applyRange(id);
}

void QtDialogWindow::setPos(int id, int pos) {
    if (!ranges_.count(id)) return;
    ranges_[id].pos = pos;
    applyRange(id);
}

int QtDialogWindow::pos(int id) {
    auto it = ranges_.find(id);
    return it == ranges_.end() ? 0 : it->second.pos;
}

void QtDialogWindow::range(int id, int& minimum, int& maximum, int& page) {
    auto it = ranges_.find(id);
    const Range r = it == ranges_.end() ? Range{0, 0, 0, 0} : it->second;
    minimum = r.min;
    maximum = r.max;
    page = r.page;
}

void QtDialogWindow::resetContent(int id) {
    if (auto* cb = qobject_cast<QComboBox*>(control(id))) {
        cb->clear();
        if (cb->isEditable()) cb->clearEditText();
    }
}

int QtDialogWindow::addString(int id, const std::string& text) {
    auto* cb = qobject_cast<QComboBox*>(control(id));
    if (!cb) return -1;
    // Adding to a list selects nothing and leaves a field's text as it was; Qt would select
    // the first entry added.
    const int index = cb->currentIndex();
    const QString edit = cb->currentText();
    cb->addItem(toQt(text));
    if (cb->currentIndex() != index) {
        cb->setCurrentIndex(index);
        if (cb->isEditable()) cb->setEditText(edit);
    }
    return cb->count() - 1;
}

void QtDialogWindow::setCurSel(int id, int index) {
    auto* cb = qobject_cast<QComboBox*>(control(id));
    if (!cb) return;
    cb->setCurrentIndex(index >= 0 && index < cb->count() ? index : -1);
    if (cb->currentIndex() < 0 && cb->isEditable()) cb->clearEditText();
}

int QtDialogWindow::curSel(int id) {
    auto* cb = qobject_cast<QComboBox*>(control(id));
    return cb ? cb->currentIndex() : -1;
}

int QtDialogWindow::itemCount(int id) {
    auto* cb = qobject_cast<QComboBox*>(control(id));
    return cb ? cb->count() : 0;
}

void QtDialogWindow::setColour(int id, uint32_t colour) {
    if (auto* s = dynamic_cast<ColourSwatch*>(control(id))) s->setColour(colour);
}

Rect QtDialogWindow::controlRect(int id) {
    QWidget* w = control(id);
    if (!w) return {};
    const QRect g = w->geometry();
    return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

Size QtDialogWindow::clientSize() {
    QWidget* bar = control(kWindowScrollBar);
    const int barHeight = bar && !bar->isHidden() ? bar->height() : 0;
    return Size{dialog_->width(), dialog_->height() - barHeight};
}

void QtDialogWindow::setSizeLimits(int minWidth, int minHeight, int maxWidth) {
    dialog_->setMinimumSize(minWidth, minHeight);
    dialog_->setMaximumWidth(maxWidth > 0 ? maxWidth : QWIDGETSIZE_MAX);
}

void QtDialogWindow::placeWindowScrollBar() {
    QWidget* bar = control(kWindowScrollBar);
    if (!bar) return;
    const int h = bar->sizeHint().height();
    bar->setGeometry(0, dialog_->height() - h, dialog_->width(), h);
    bar->raise();
}

void QtDialogWindow::setWindowScrollBar(int maximum, int page, int pos) {
    if (!control(kWindowScrollBar)) {
        // The window's own bar lies along its bottom edge, over the content, as on the
        // platform; it is not one of the template's controls and never scrolls with them.
        auto* sb = new QScrollBar(Qt::Horizontal, dialog_.get());
        sb->setObjectName(QStringLiteral("windowScrollBar"));
        sb->setTracking(false);
        controls_[kWindowScrollBar] = sb;
        ranges_[kWindowScrollBar] = Range{0, 0, 0, 0};
        const int id = kWindowScrollBar;
        QObject::connect(sb, &QAbstractSlider::actionTriggered, dialog_.get(),
                         [this, id](int action) { userScrolled(id, action); });
        QObject::connect(sb, &QAbstractSlider::sliderMoved, dialog_.get(),
                         [this, id](int position) { thumbTracked(id, position); });
        QObject::connect(sb, &QAbstractSlider::sliderReleased, dialog_.get(),
                         [this, id] { thumbReleased(id); });
    }
    Range& r = ranges_[kWindowScrollBar];
    r = Range{0, maximum, std::max(page, 0), pos};
    applyRange(kWindowScrollBar);
    QWidget* bar = control(kWindowScrollBar);
    bar->setVisible(maximum > 0);
    placeWindowScrollBar();
}

void QtDialogWindow::scrollContent(int dx) {
    for (auto& [id, w] : controls_)
        if (id != kWindowScrollBar && w) w->move(w->pos() + QPoint(dx, 0));
}

void QtDialogWindow::showPicture(int id, const Rect& place, const PictureView& picture) {
    auto* pc = dynamic_cast<PictureControl*>(control(id));
    if (!pc) {
        pc = new PictureControl(dialog_.get());
        pc->setObjectName(QString::number(id));
        controls_[id] = pc;
        // Above the placeholder it covers, below the window's own scroll bar.
        pc->raise();
        if (QWidget* bar = control(kWindowScrollBar)) bar->raise();
        pc->show();
    }
    const QRect g(place.left, place.top, place.width(), place.height());
    if (pc->geometry() != g) pc->setGeometry(g);
    pc->setPicture(picture);
}

void QtDialogWindow::resized() {
    placeWindowScrollBar();
    if (!initialised_ || ended_) return;
    const Qt::WindowStates state = dialog_->windowState();
    const int type = state & Qt::WindowMinimized   ? SIZE_MINIMIZED
                     : state & Qt::WindowMaximized ? SIZE_MAXIMIZED
                                                   : SIZE_RESTORED;
    const Size client = type == SIZE_MINIMIZED ? Size{0, 0} : clientSize();
    owner_.handleSize(type, client.width, client.height);
}

void QtDialogWindow::setTimer(int timerId, unsigned periodMs) {
    std::unique_ptr<QTimer>& t = timers_[timerId];
    if (!t) {
        t = std::make_unique<QTimer>();
        // A 1 ms step means the next step as soon as the device allows; a coarse timer would
        // stretch it to the toolkit's slack (5 % of the period, at least a few milliseconds).
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t.get(), &QTimer::timeout, dialog_.get(), [this, timerId] {
            if (!ended_) owner_.handleTimer(timerId);
        });
    }
    // Setting a running timer again starts its period afresh.
    t->start(int(std::min<unsigned>(periodMs, 0x7FFFFFFF)));
}

void QtDialogWindow::killTimer(int timerId) {
    auto it = timers_.find(timerId);
    if (it != timers_.end() && it->second) it->second->stop();
}

void QtDialogWindow::stopTimers() {
    for (auto& [id, t] : timers_)
        if (t) t->stop();
}

void QtDialogWindow::endDialog(int result) {
    result_ = result;
    if (ended_) return;
    ended_ = true;
    stopTimers();
    dialog_->done(result);
}

int QtDialogWindow::runModal() {
    owner_.handleInit();
    initialised_ = true;
    // A dialog ended during its initialisation is never shown.
    if (!ended_) dialog_->exec();
    if (!ended_) {
        // Closed by something other than the dialog itself.
        ended_ = true;
        result_ = -1;
    }
    stopTimers();
    return result_;
}

}  // namespace dornick::ui
