// Steps that block the thread, as a flash's do: input the user made meanwhile waits in the queue
// and acts at the step's end as it would have when it was made. A click, Space or Escape on
// Cancel while it was enabled stops the work at the next step; one made while Cancel was
// disabled never acts, though Cancel is enabled by the time it arrives. A button disabled for a
// step looks it while the step blocks; a window without a close box shows none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <functional>

#include "QtTestSupport.h"
#include "platform/ui/qt/QtInputClock.h"
#include "resources/ControlIds.h"
#include "resources/DialogTemplate.h"
#include "transfer/TransferDlg.h"

using namespace dornick;
using namespace dornick::qttest;

namespace {

// The window system's clock in these tests: ours from an origin of its own, as an X server's.
constexpr quint64 kOrigin = 987'654'321;
quint64 WindowSystemNow() {
    return quint64(ui::InputClock::nowMs()) + kOrigin;
}

// The program learns the window system's clock from a move of the mouse delivered while its
// loop waited, as happens before any dialog opens (the click that started it, at the latest).
void MoveTheMouseOverAWaitingProgram() {
    ui::InputClock::forget();
    ui::InputClock::watchApplication();
    QWidget somewhere;
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    move.setTimestamp(WindowSystemNow());
    QCoreApplication::sendEvent(&somewhere, &move);
}

template <class Event>
void Queue(QObject* target, Event* e) {
    e->setTimestamp(WindowSystemNow());
    QCoreApplication::postEvent(target, e);
}

// A click made now, waiting in the queue until the thread gets back to its event loop.
void QueueClick(QWidget* button) {
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(at);
    Queue(button, new QMouseEvent(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier));
    Queue(button, new QMouseEvent(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton,
                                  Qt::NoButton, Qt::NoModifier));
}

// A key typed now; it goes where the keyboard focus is.
void QueueKey(QWidget* to, int key) {
    Queue(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    Queue(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

// A flash's shape: the erase with Cancel disabled, then pages with Cancel offered; every step
// blocks the thread 0.4 s, and the test acts halfway through it.
class BlockingFlash : public CTransferDlg {
public:
    BlockingFlash() : CTransferDlg(ids::kTemplateFlashFirmware) {}

    static constexpr int kErase = 9998, kPage = 9999, kPages = 5, kStepMs = 400;
    // Called halfway through each step: 0 for the erase, then the page's number from 1.
    std::function<void(BlockingFlash&, int step)> midStep;
    int pagesWritten = 0;
    // Pages written when Cancel or Escape reached the dialog.
    std::vector<int> asked;
    bool aborted = false;

    QWidget* cancel() { return ui::QtDialogWindow::from(&window())->control(ids::kCancel); }
    QDialog* dialog() { return ui::QtDialogWindow::from(&window())->dialog(); }

protected:
    bool OnInitDialog() override {
        EnableItem(ids::kCancel, false);
        BeginTransfer();
        StartStep(kErase, 1);
        return true;
    }
    void OnStep(int timerId) override {
        SetLine1(timerId == kErase ? "Erasing ECU memory..."
                                   : "Writing page " + std::to_string(pagesWritten));
        Block(timerId == kErase ? 0 : pagesWritten + 1);
        if (timerId == kErase) {
            OfferAbort("Abort firmware download?");
            EnableItem(ids::kCancel, true);
            StartStep(kPage, 1);
            return;
        }
        if (++pagesWritten == kPages) {
            Succeed("Successfully programmed ECU");
            return;
        }
        StartStep(kPage, 1);
    }
    void OnCommand(int id) override {
        if (id == ids::kCancel) asked.push_back(pagesWritten);
        CTransferDlg::OnCommand(id);
    }
    void OnCancel() override {
        asked.push_back(pagesWritten);
        CTransferDlg::OnCancel();
    }
    void OnAbort() override { aborted = true; }

private:
    void Block(int step) {
        QThread::msleep(kStepMs / 2);
        if (midStep) midStep(*this, step);
        QThread::msleep(kStepMs / 2);
    }
};

// Answers each box once it shows: Yes to a question, OK to the rest; records what each said.
struct AnswerBoxes {
    explicit AnswerBoxes(std::vector<std::string>& seen)
        : driver(
              [&seen, this] {
                  auto* box =
                      qobject_cast<QMessageBox*>(findTopLevel(QStringLiteral("messagebox")));
                  if (!box || box == last) return false;
                  last = box;
                  seen.push_back(box->windowTitle().toStdString() + "|" +
                                 box->text().toStdString());
                  queueClick(box,
                             box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
                  return false;
              },
              10000) {}
    QPointer<QMessageBox> last;
    Driver driver;
};

// A control's pixels as the screen has them, and as it paints itself now.
QImage OnScreen(QWidget* w) {
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    return w->screen()
        ->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
QImage Painted(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Input made during the erase (Cancel disabled) is dropped; the same input made during the
// first page (Cancel enabled) reaches the dialog when that page's step ends, and Yes to the
// question stops the work there.
TEST(QtBlockingStep, InputOnAnEnabledCancelStopsAtTheNextStepAndOnADisabledOneNever) {
    struct Case {
        const char* name;
        std::function<void(BlockingFlash&)> act;
    };
    const std::vector<Case> cases = {
        {"a click on Cancel", [](BlockingFlash& d) { QueueClick(d.cancel()); }},
        // Space goes to Cancel; during the erase it could not have the focus, so this asks more
        // of the guard than a user can.
        {"Space on the focused Cancel",
         [](BlockingFlash& d) {
             if (d.cancel()->isEnabled()) d.cancel()->setFocus();
             QueueKey(d.cancel(), Qt::Key_Space);
         }},
        {"Escape",
         [](BlockingFlash& d) {
             QWidget* focus = d.dialog()->focusWidget();
             QueueKey(focus ? focus : d.dialog(), Qt::Key_Escape);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveTheMouseOverAWaitingProgram();
        BlockingFlash dlg;
        dlg.midStep = [&](BlockingFlash& d, int step) {
            if (step <= 1) c.act(d);
        };
        std::vector<std::string> boxes;
        AnswerBoxes answer(boxes);
        EXPECT_EQ(ui::IDOK, dlg.DoModal());
        EXPECT_EQ(std::vector<int>{1}, dlg.asked);
        EXPECT_EQ(std::vector<std::string>{"Abort|Abort firmware download?"}, boxes);
        EXPECT_TRUE(dlg.aborted);
        // The question does not stop the steps; Yes comes within a page or two.
        EXPECT_LT(dlg.pagesWritten, BlockingFlash::kPages);
    }
}

// While a step blocks, the screen shows Cancel and the status line as the step set them: Cancel
// disabled under "Erasing ECU memory...", enabled under "Writing page 0".
TEST(QtBlockingStep, TheScreenShowsEachStepAsItBlocks) {
    MoveTheMouseOverAWaitingProgram();
    BlockingFlash dlg;
    QImage erasing, writing;
    dlg.midStep = [&](BlockingFlash& d, int step) {
        if (step > 1) return;
        SCOPED_TRACE(step);
        QWidget* line = ui::QtDialogWindow::from(&d.window())->control(ids::kStatusLine1);
        for (QWidget* w : {d.cancel(), line})
            EXPECT_TRUE(Painted(w) == OnScreen(w)) << w->objectName().toStdString();
        EXPECT_EQ(step == 0 ? "Erasing ECU memory..." : "Writing page 0",
                  static_cast<QLabel*>(line)->text().toStdString());
        EXPECT_EQ(step == 1, d.cancel()->isEnabled());
        (step == 0 ? erasing : writing) = OnScreen(d.cancel());
    };
    std::vector<std::string> boxes;
    AnswerBoxes answer(boxes);
    EXPECT_EQ(ui::IDOK, dlg.DoModal());
    EXPECT_EQ(std::vector<std::string>{"Success|Successfully programmed ECU"}, boxes);
    ASSERT_FALSE(erasing.isNull());
    ASSERT_FALSE(writing.isNull());
    EXPECT_NE(erasing, writing);
}

// The Live Tuner's update cannot be stopped: its window offers no close box, to the window
// manager either; windows that can be closed keep theirs.
TEST(QtBlockingStep, OnlyWindowsThatCanBeClosedShowACloseBox) {
    for (const DialogTemplate& tpl : AllDialogTemplates()) {
        SCOPED_TRACE(tpl.id);
        ProbeDialog dlg(tpl.id);
        dlg.endOnCancel = false;
        Qt::WindowFlags shown;
        Driver driver([&] {
            QDialog* d = dlg.qt() ? dlg.qt()->dialog() : nullptr;
            if (!d || !d->isVisible() || !d->windowHandle()) return false;
            shown = d->windowHandle()->flags();
            dlg.EndDialog(ui::IDOK);
            return true;
        });
        dlg.DoModal();
        ASSERT_TRUE(driver.done());
        const bool closeBox = (tpl.style & CloseBox) != 0;
        EXPECT_EQ(closeBox, shown.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_EQ(closeBox, shown.testFlag(Qt::WindowSystemMenuHint));
        EXPECT_TRUE(shown.testFlag(Qt::WindowTitleHint));
        EXPECT_FALSE(tpl.id == ids::kTemplateUpdateLiveTuner && closeBox);
        EXPECT_FALSE((tpl.id == ids::kTemplatePlayback || tpl.id == ids::kTemplateRemoteAccess) &&
                     !closeBox);
    }
}
