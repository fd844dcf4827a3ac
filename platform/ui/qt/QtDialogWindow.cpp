#include "platform/ui/qt/QtDialogWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "platform/ui/Dialog.h"
#include "platform/ui/UiBackend.h"
#include "platform/ui/qt/QtControls.h"
#include "platform/ui/qt/QtDialogLayout.h"
#include "platform/ui/qt/QtDialogWidget.h"

namespace dornick::ui {

namespace {

// The desktop's own font, at the size the user chose (and with the display's scaling): the
// layout measures its texts in it, so that they read as the rest of the desktop does.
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

// A wheel's notch, in eighths of a degree: one line step of the window's scrolling.
constexpr int kWheelNotch = 120;

// How long the first steps wait for a window just shown to reach the screen (a window manager
// maps it within milliseconds; a minimised one may never be).
constexpr int kFirstExposeWaitMs = 500;

}  // namespace

QtDialogWindow::QtDialogWindow(Dialog& owner, const DialogTemplate& tpl, QWidget* parent)
    : owner_(owner),
      dialog_(std::make_unique<QtDialogWidget>(*this, parent)),
      lateInput_(dialog_.get()),
      resizable_((tpl.style & Resizable) != 0) {
    QDialog* d = dialog_.get();
    d->setFont(dialogFont());
    d->setObjectName(QString::number(tpl.id));
    d->setWindowTitle(toQt(windowTitle(tpl)));
    // Without the close box the window manager offers no way to close the window: its work
    // runs to its end.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (tpl.style & CloseBox) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (resizable_) flags |= Qt::WindowMinMaxButtonsHint;
    d->setWindowFlags(flags);
    d->setSizeGripEnabled(false);
    buildControls(tpl);
    if (resizable_)
        d->resize(templateSize_);
    else
        d->setFixedSize(templateSize_);
    // Placed now, so that the boxes and file dialogs it opens before it shows (while it starts
    // its work) centre over where it will be rather than in the screen's corner.
    d->move(centredPosition(d->frameSize(), parent));
    fitToScreen();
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
    std::map<int, QWidget*> made;
    for (const ControlTemplate& c : tpl.controls) {
        QWidget* w = CreateControl(c, dialog_.get());
        w->setObjectName(QString::number(c.id));
        if (c.style & Disabled) w->setEnabled(false);
        controls_[c.id] = w;
        made[c.id] = w;
        connectControl(c, w);
        lateInput_.watch(w);
        // Group frames lie behind the controls they hold.
        if (c.kind == ControlKind::GroupBox) w->lower();
    }
    const TemplatePlacement placed = PlaceTemplate(tpl, dialogFont(), made);
    for (const auto& [id, r] : placed.controls) made.at(id)->setGeometry(r);
    templateSize_ = placed.size;
    // Tab order follows the template, as on the platform.
    QWidget* previous = nullptr;
    for (const ControlTemplate& c : tpl.controls) {
        QWidget* w = control(c.id);
        if (!w || w->focusPolicy() == Qt::NoFocus) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// What the user does with a control reaches the dialog as the platform reports it.
void QtDialogWindow::connectControl(const ControlTemplate& c, QWidget* w) {
    QDialog* d = dialog_.get();
    const int id = c.id;
    switch (c.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
            QObject::connect(static_cast<QPushButton*>(w), &QPushButton::clicked, d, [this, id] {
                if (id == IDOK)
                    owner_.handleOk();
                else if (id == IDCANCEL)
                    owner_.handleCancel();
                else
                    owner_.handleCommand(id);
            });
            break;
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, d,
                             [this, id] { owner_.handleCommand(id); });
            break;
        case ControlKind::ProgressBar:
            ranges_[id] = Range{};
            break;
        case ControlKind::ComboBox:
        case ControlKind::DropDownList: {
            auto* cb = static_cast<QComboBox*>(w);
            if (cb->isEditable()) {
                QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, d,
                                 [this, id] { owner_.handleEditChange(id); });
                dialog_->watchFocus(cb, id);
            }
            dialog_->passWheelUnlessFocused(cb);
            QObject::connect(cb, &QComboBox::activated, d,
                             [this, id] { owner_.handleSelChange(id); });
            break;
        }
        case ControlKind::HScrollBar:
            ranges_[id] = Range{0, 100, 0, 0};
            connectScrollBar(id, w);
            break;
        case ControlKind::Static:
        case ControlKind::GroupBox:
            break;
    }
}

void QtDialogWindow::connectScrollBar(int id, QWidget* bar) {
    auto* sb = static_cast<QScrollBar*>(bar);
    QObject::connect(sb, &QAbstractSlider::actionTriggered, dialog_.get(),
                     [this, id](int action) { userScrolled(id, action); });
    QObject::connect(sb, &QAbstractSlider::sliderMoved, dialog_.get(),
                     [this, id](int position) { thumbTracked(id, position); });
    QObject::connect(sb, &QAbstractSlider::sliderReleased, dialog_.get(),
                     [this, id] { thumbReleased(id); });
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
    reportScroll(id, code, sb->sliderPosition());
}

// One action and the end of scrolling that follows it; whatever position the dialog set stands
// (Qt would otherwise apply its own step).
void QtDialogWindow::reportScroll(int id, int code, int position) {
    owner_.handleScroll(id, code, position);
    owner_.handleScroll(id, SB_ENDSCROLL, 0);
    if (auto* sb = qobject_cast<QScrollBar*>(control(id))) sb->setSliderPosition(ranges_[id].pos);
}

void QtDialogWindow::thumbTracked(int id, int position) {
    owner_.handleScroll(id, SB_THUMBTRACK, position);
}

void QtDialogWindow::thumbReleased(int id) {
    if (auto* sb = qobject_cast<QScrollBar*>(control(id)))
        reportScroll(id, SB_THUMBPOSITION, sb->sliderPosition());
}

bool QtDialogWindow::wheelScrolled(int delta) {
    QWidget* bar = control(kWindowScrollBar);
    if (!bar || bar->isHidden()) return false;
    // A notch is a line step; a touchpad's small steps add up to one.
    wheelRemainder_ += delta;
    while (std::abs(wheelRemainder_) >= kWheelNotch && !ended_) {
        const bool left = wheelRemainder_ > 0;
        wheelRemainder_ -= left ? kWheelNotch : -kWheelNotch;
        reportScroll(kWindowScrollBar, left ? SB_LINELEFT : SB_LINERIGHT, 0);
    }
    return true;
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
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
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
    QWidget* w = control(id);
    if (!w || w->isEnabledTo(dialog_.get()) == enabled) return;
    w->setEnabled(enabled);
    // Shown so at once: the dialog may now block the thread for a while, and input is judged
    // by the state the user saw.
    if (w->isVisible()) w->repaint();
    lateInput_.changed(w, enabled);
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

void QtDialogWindow::moveControl(int id, const Rect& place) {
    if (QWidget* w = control(id))
        w->setGeometry(place.left, place.top, place.width(), place.height());
}

Size QtDialogWindow::clientSize() {
    QWidget* bar = control(kWindowScrollBar);
    const int barHeight = bar && !bar->isHidden() ? bar->height() : 0;
    return Size{dialog_->width(), dialog_->height() - barHeight};
}

void QtDialogWindow::setSizeLimits(int minWidth, int minHeight, int maxWidth) {
    minimumWithFrame_ = QSize(minWidth, minHeight);
    maximumWidthWithFrame_ = maxWidth;
    fitToScreen();
}

void QtDialogWindow::fitToScreen() {
    QDialog* d = dialog_.get();
    const QMargins frame = FrameMargins(d);
    const QRect area = AvailableArea(d);
    frameFitted_ = frame;
    if (resizable_) {
        const ClientLimits limits =
            LimitsWithin(minimumWithFrame_, maximumWidthWithFrame_, frame, area);
        d->setMinimumSize(limits.minimum);
        d->setMaximumWidth(limits.maximumWidth > 0 ? limits.maximumWidth : QWIDGETSIZE_MAX);
    }
    if (d->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect framed = FitOnArea(d->geometry(), frame, area, d->minimumSize(), resizable_);
    const QSize client(framed.width() - frame.left() - frame.right(),
                       framed.height() - frame.top() - frame.bottom());
    if (resizable_ && client != d->size()) d->resize(client);
    if (framed.topLeft() != d->frameGeometry().topLeft()) d->move(framed.topLeft());
}

void QtDialogWindow::frameMayHaveChanged() {
    if (FrameMargins(dialog_.get()) != frameFitted_) fitToScreen();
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
        connectScrollBar(kWindowScrollBar, sb);
        dialog_->scrollWindowWithWheel(sb);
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

void QtDialogWindow::showNow() {
    if (dialog_->isVisible())
        QCoreApplication::sendPostedEvents(dialog_.get(), QEvent::UpdateRequest);
}

void QtDialogWindow::setTimer(int timerId, unsigned periodMs) {
    std::unique_ptr<QTimer>& t = timers_[timerId];
    if (!t) {
        t = std::make_unique<QTimer>();
        // A 1 ms step means the next step as soon as the device allows; a coarse timer would
        // stretch it to the toolkit's slack (5 % of the period, at least a few milliseconds).
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t.get(), &QTimer::timeout, dialog_.get(), [this, timerId] {
            if (ended_) return;
            // The first step may hold the thread up at once: it waits (the timer fires again)
            // until the window is on the screen, with Cancel as it is and the step's words.
            if (awaitingFirstExpose()) return;
            // What changed shows before the step, which may block the thread for a while.
            showNow();
            owner_.handleTimer(timerId);
        });
    }
    // Setting a running timer again starts its period afresh.
    t->start(int(std::min<unsigned>(periodMs, 0x7FFFFFFF)));
}

bool QtDialogWindow::awaitingFirstExpose() const {
    if (!shown_.isValid() || shown_.elapsed() >= kFirstExposeWaitMs || !dialog_->isVisible())
        return false;
    const QWindow* w = dialog_->windowHandle();
    return !w || !w->isExposed();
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
    if (!ended_) {
        shown_.start();
        dialog_->exec();
    }
    if (!ended_) {
        // Closed by something other than the dialog itself.
        ended_ = true;
        result_ = -1;
    }
    stopTimers();
    return result_;
}

}  // namespace dornick::ui
