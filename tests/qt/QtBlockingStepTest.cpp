// A button disabled for a step that blocks the thread looks disabled while the step runs, and
// the clicks made on it meanwhile are not acted on once it is enabled again; a window without
// a close box shows none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "QtTestSupport.h"
#include "resources/ControlIds.h"
#include "resources/DialogTemplate.h"

using namespace dornick;
using namespace dornick::qttest;
using Event = ProbeDialog::Event;

namespace {

// The button's pixels as the screen has them (not painted afresh, as grab() would).
QImage OnScreen(QWidget* button) {
    const QPoint at = button->mapTo(button->window(), QPoint(0, 0));
    return button->screen()
        ->grabWindow(button->window()->winId(), at.x(), at.y(), button->width(), button->height())
        .toImage();
}

// A click waiting in the queue, delivered once the thread gets back to its event loop.
void QueueMouseClick(QWidget* button) {
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            button,
            new QMouseEvent(type, at, at, global, Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::NoModifier));
}

constexpr int kStep = 1, kLater = 2, kEnd = 3;

}  // namespace

TEST(QtBlockingStep, DisabledButtonLooksItAndDropsTheClicksMadeMeanwhile) {
    ProbeDialog dlg(ids::kTemplateFlashFirmware);
    QImage enabledLook, disabledLook;
    int waits = 0;
    dlg.onInit = [](ProbeDialog& d) { d.SetTimer(kStep, 300); };
    dlg.onTimer = [&](ProbeDialog& d, int id) {
        d.KillTimer(id);
        QWidget* cancel = d.qt()->control(ids::kCancel);
        switch (id) {
            case kStep:
                enabledLook = OnScreen(cancel);
                // The step disables Cancel and blocks; the user clicks it meanwhile.
                d.window().setEnabled(ids::kCancel, false);
                disabledLook = OnScreen(cancel);
                QueueMouseClick(cancel);
                QThread::msleep(200);
                d.window().setEnabled(ids::kCancel, true);
                EXPECT_TRUE(d.qt()->holdingLateInput(ids::kCancel));
                d.SetTimer(kLater, 100);
                break;
            case kLater:
                // Nothing came of the click. Once the loop has run freely (soon, however busy
                // the machine), a click is a click.
                EXPECT_TRUE(d.events.empty());
                if (d.qt()->holdingLateInput(ids::kCancel) && ++waits < 40) {
                    d.SetTimer(kLater, 50);
                    break;
                }
                EXPECT_FALSE(d.qt()->holdingLateInput(ids::kCancel));
                QueueMouseClick(cancel);
                d.SetTimer(kEnd, 100);
                break;
            default:
                d.EndDialog(ui::IDOK);
        }
    };
    Driver guard([] { return false; }, 5000);
    EXPECT_EQ(ui::IDOK, dlg.DoModal());
    EXPECT_FALSE(guard.gaveUp());
    ASSERT_FALSE(enabledLook.isNull());
    EXPECT_NE(enabledLook, disabledLook);
    const std::vector<Event> clicked = {{"command", ids::kCancel}};
    EXPECT_EQ(clicked, dlg.events);
}

// A step that blocks again right after enabling the button: a click queued during the first
// blocking step is still dropped (the button is enabled again when it arrives), and the
// dialog sees no click at all.
TEST(QtBlockingStep, ClicksQueuedAcrossTwoBlockingStepsAreDropped) {
    ProbeDialog dlg(ids::kTemplateFlashFirmware);
    dlg.onInit = [](ProbeDialog& d) { d.SetTimer(kStep, 100); };
    dlg.onTimer = [&](ProbeDialog& d, int id) {
        d.KillTimer(id);
        QWidget* cancel = d.qt()->control(ids::kCancel);
        switch (id) {
            case kStep:
                d.window().setEnabled(ids::kCancel, false);
                QueueMouseClick(cancel);
                QThread::msleep(100);
                d.window().setEnabled(ids::kCancel, true);
                d.SetTimer(kLater, 1);
                break;
            case kLater:
                QThread::msleep(150);  // the first page, say
                d.SetTimer(kEnd, 300);
                break;
            default:
                d.EndDialog(ui::IDOK);
        }
    };
    Driver guard([] { return false; }, 5000);
    EXPECT_EQ(ui::IDOK, dlg.DoModal());
    EXPECT_TRUE(dlg.events.empty());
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
