#include "platform/ui/qt/QtDialogWidget.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <cstdlib>

#include "platform/ui/Dialog.h"
#include "platform/ui/qt/QtDialogWindow.h"

namespace dornick::ui {

void QtDialogWidget::reject() {
    window_.owner().handleCancel();
}

void QtDialogWidget::accept() {
    window_.owner().handleOk();
}

void QtDialogWidget::watchFocus(QWidget* w, int id) {
    focusIds_[w] = id;
    w->installEventFilter(this);
}

void QtDialogWidget::passWheelUnlessFocused(QWidget* w) {
    w->setFocusPolicy(Qt::StrongFocus);
    w->installEventFilter(this);
}

void QtDialogWidget::scrollWindowWithWheel(QWidget* bar) {
    windowBar_ = bar;
    bar->installEventFilter(this);
}

bool QtDialogWidget::scrollWindow(QWheelEvent* e) {
    const QPoint delta = e->angleDelta();
    return window_.wheelScrolled(std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y());
}

void QtDialogWidget::keyPressEvent(QKeyEvent* e) {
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

bool QtDialogWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The window's bar, or a combo box without the focus: the window scrolls.
        if (watched == windowBar_ || (w && !w->hasFocus())) {
            scrollWindow(static_cast<QWheelEvent*>(event));
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        auto* fe = static_cast<QFocusEvent*>(event);
        // Opening a combo's own list, or another application's window, keeps the focus where
        // it is as far as the dialog is concerned.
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

bool QtDialogWidget::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) window_.owner().handleActivate();
    return QDialog::event(e);
}

void QtDialogWidget::wheelEvent(QWheelEvent* e) {
    if (scrollWindow(e))
        e->accept();
    else
        QDialog::wheelEvent(e);
}

void QtDialogWidget::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    window_.resized();
}

void QtDialogWidget::moveEvent(QMoveEvent* e) {
    QDialog::moveEvent(e);
    window_.frameMayHaveChanged();
}

void QtDialogWidget::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    window_.frameMayHaveChanged();
}

void QtDialogWidget::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) window_.resized();
}

}  // namespace dornick::ui
