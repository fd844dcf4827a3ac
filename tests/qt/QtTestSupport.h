#pragma once
// Helpers for the Qt backend tests: one QApplication for the whole run (offscreen), a dialog
// whose handlers the test supplies and records, and a driver that acts on windows while a
// modal loop runs.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/qt/QtDialogWindow.h"

namespace dornick::qttest {

// A dialog that records what reaches it and runs the test's hooks.
class ProbeDialog : public ui::Dialog {
public:
    explicit ProbeDialog(int templateId) : Dialog(templateId) {}

    std::function<void(ProbeDialog&)> onInit;
    std::function<void(ProbeDialog&, int)> onTimer;
    std::function<void(ProbeDialog&, int)> onCommand;
    std::function<void(ProbeDialog&, int, int, int)> onScroll;
    bool endOnCancel = true;

    struct Event {
        std::string what;
        int id = 0, code = 0, pos = 0;
        bool operator==(const Event& o) const {
            return what == o.what && id == o.id && code == o.code && pos == o.pos;
        }
        friend void PrintTo(const Event& e, std::ostream* os) {
            *os << e.what << "(" << e.id << ", " << e.code << ", " << e.pos << ")";
        }
    };
    std::vector<Event> events;

    // The operations a dialog uses, open to the test.
    using Dialog::EndDialog;
    using Dialog::GetCheck;
    using Dialog::KillTimer;
    using Dialog::MessageBox;
    using Dialog::SetCheck;
    using Dialog::SetItemText;
    using Dialog::SetPos;
    using Dialog::SetRange;
    using Dialog::SetTimer;

    ui::QtDialogWindow* qt() { return ui::QtDialogWindow::from(&window()); }

protected:
    bool OnInitDialog() override {
        if (onInit) onInit(*this);
        return true;
    }
    void OnTimer(int id) override {
        if (onTimer) onTimer(*this, id);
    }
    void OnCommand(int id) override {
        events.push_back({"command", id});
        if (onCommand) onCommand(*this, id);
    }
    void OnOK() override {
        events.push_back({"ok"});
        EndDialog(ui::IDOK);
    }
    void OnCancel() override {
        events.push_back({"cancel"});
        if (endOnCancel) EndDialog(ui::IDCANCEL);
    }
    void OnSelChange(int id) override { events.push_back({"selchange", id}); }
    void OnEditChange(int id) override { events.push_back({"editchange", id}); }
    void OnKillFocus(int id) override { events.push_back({"killfocus", id}); }
    void OnScroll(int id, int code, int pos) override {
        events.push_back({"scroll", id, code, pos});
        if (onScroll) onScroll(*this, id, code, pos);
    }
};

// The visible top-level widget with this object name, or nullptr.
inline QWidget* findTopLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

// Polls every 20 ms while modal loops run and calls `step` until it returns true. A modal
// window must never be closed from inside the handler that opened it, so the step's actions
// are queued. Gives up after `limitMs` (by then the test has failed).
class Driver {
public:
    explicit Driver(std::function<bool()> step, int limitMs = 20000) : step_(std::move(step)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (done_) return;
            if (step_()) {
                done_ = true;
                timer_.stop();
            } else if (++ticks_ * 20 > limit_) {
                gaveUp_ = true;
                timer_.stop();
                closeEverything();
            }
        });
        limit_ = limitMs;
        timer_.start();
    }
    bool done() const { return done_; }
    bool gaveUp() const { return gaveUp_; }

    // Ends every modal window so that a failing test cannot hang.
    static void closeEverything() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                QMetaObject::invokeMethod(
                    box, [box] { box->done(0); }, Qt::QueuedConnection);
            else if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                QMetaObject::invokeMethod(
                    d, [d] { d->done(-1); }, Qt::QueuedConnection);
        }
    }

private:
    std::function<bool()> step_;
    QTimer timer_;
    int ticks_ = 0;
    int limit_ = 20000;
    bool done_ = false;
    bool gaveUp_ = false;
};

// Clicks a message box's button on the next pass of the event loop.
inline void queueClick(QMessageBox* box, QMessageBox::StandardButton which) {
    QMetaObject::invokeMethod(
        box,
        [box, which] {
            if (QAbstractButton* b = box->button(which)) b->click();
        },
        Qt::QueuedConnection);
}

// Where the tests leave pictures of the dialogs for a person to look at.
QString pictureDir();

}  // namespace dornick::qttest
