// With real widgets: an exception in a dialog's handler ends the dialog and reaches the user as
// the internal-error box while the host lives on, and a question left open when the work ends
// is closed before the outcome is shown.
#include <gtest/gtest.h>

#include <QPushButton>
#include <stdexcept>

#include "QtTestSupport.h"
#include "api/ExportFrame.h"
#include "resources/ControlIds.h"
#include "transfer/TransferDlg.h"

using namespace dornick;
using namespace dornick::qttest;

namespace {

// The same identifier names the dialog's timer in the first test and the transfer's step in
// `QtProbeTransfer`.
constexpr int kTick = 9997;

// The visible message boxes, by text.
QStringList visibleBoxes() {
    // Only boxes still visible are collected, so a box that was closed but not yet destroyed does
    // not count as open.
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            texts << box->text();
    return texts;
}

}  // namespace

TEST(QtGuard, ExceptionInAHandlerShowsTheInternalErrorAndTheHostLives) {
    struct Case {
        const char* name;
        bool fromButton;
    };
    // The handler throws from the timer in the first case and from the Cancel button's command in
    // the second; `onCommand` throws in both cases but is only reached when the button is clicked.
    for (const Case& c : {Case{"timer", false}, Case{"button", true}}) {
        SCOPED_TRACE(c.name);
        ProbeDialog dlg(ids::kTemplateDownloadLogs);
        int ticks = 0;
        dlg.onInit = [](ProbeDialog& d) { d.SetTimer(kTick, 5); };
        dlg.onTimer = [&](ProbeDialog&, int) {
            // With a 5 ms timer the third tick throws, so `ticks` is 3 when the error box appears
            // in the timer case.
            if (++ticks == 3 && !c.fromButton) throw std::runtime_error("tick went wrong");
        };
        dlg.onCommand = [](ProbeDialog&, int) { throw std::runtime_error("click went wrong"); };
        QString error;
        bool clicked = false;
        int ticksAtBox = -1;
        Driver driver([&] {
            // In the button case the driver first waits until the dialog and its Cancel button,
            // looked up by the names "4005" and "7012", exist, clicks once, and only then looks
            // for the error box.
            if (c.fromButton && !clicked) {
                QWidget* d = findTopLevel(QStringLiteral("4005"));
                auto* cancel = d ? d->findChild<QPushButton*>(QStringLiteral("7012")) : nullptr;
                if (!cancel) return false;
                clicked = true;
                // A queued click runs from the event loop after this callback has returned, so the
                // throwing command handler is not called from inside the driver.
                QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
                return false;
            }
            auto* box = qobject_cast<QMessageBox*>(findTopLevel(QStringLiteral("messagebox")));
            if (!box) return false;
            error = box->windowTitle() + "|" + box->text();
            ticksAtBox = ticks;
            queueClick(box, QMessageBox::Ok);
            return true;
        });
        // `DoModal` has to come back normally for `RunInFrame` to give 1; the handler's exception
        // must not leave the dialog.
        EXPECT_EQ(1, RunInFrame(1, [&] { dlg.DoModal(); }));
        EXPECT_FALSE(driver.gaveUp());
        const QString what = c.fromButton ? "click" : "tick";
        EXPECT_EQ("Error|The operation stopped on an internal error: " + what + " went wrong",
                  error);
        // The dialog is gone, and its timer stopped with it.
        EXPECT_EQ(nullptr, findTopLevel(QStringLiteral("4005")));
        // No tick ran between the box appearing and the end of the run, which shows the dialog's
        // timer stopped when the exception ended it.
        EXPECT_EQ(ticksAtBox, ticks);
    }
}

namespace {

// Fifty steps of 10 ms, then success; Cancel offered.
class QtProbeTransfer : public CTransferDlg {
public:
    QtProbeTransfer() : CTransferDlg(ids::kTemplateDownloadLogs) {}
    int ticks = 0;

protected:
    // Cancel is offered with the question "Abort this?" before the transfer and its first 10 ms
    // step begin.
    bool OnInitDialog() override {
        OfferAbort("Abort this?");
        BeginTransfer();
        StartStep(kTick, 10);
        return true;
    }
    // Each step arms the next, so the work goes on only while steps are rearmed; on the 50th step
    // nothing is rearmed and `Succeed` shows "All done." as the outcome.
    void OnStep(int) override {
        if (++ticks == 50)
            Succeed("All done.");
        else
            StartStep(kTick, 10);
    }
};

}  // namespace

TEST(QtGuard, QuestionOpenWhenTheWorkEndsIsClosedBeforeTheOutcome) {
    QtProbeTransfer dlg;
    bool clicked = false;
    QStringList boxesAtOutcome;
    Driver driver([&] {
        if (!clicked) {
            QWidget* d = findTopLevel(QStringLiteral("4005"));
            auto* cancel = d ? d->findChild<QPushButton*>(QStringLiteral("7012")) : nullptr;
            // Cancel is clicked only once it is enabled, so the click lands while the transfer is
            // running and raises its question.
            if (!cancel || !cancel->isEnabled()) return false;
            clicked = true;
            QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);
            return false;
        }
        // The question stays unanswered; wait for the outcome.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // The unanswered question and any other box are passed over; only the outcome box ends
            // the wait.
            if (!box || !box->isVisible() || box->text() != QStringLiteral("All done.")) continue;
            // Taken while the outcome is open: the question must already be gone, leaving "All
            // done." as the only visible box.
            boxesAtOutcome = visibleBoxes();
            queueClick(box, QMessageBox::Ok);
            return true;
        }
        return false;
    });
    // The question was never answered, so the transfer ends in its own success and `DoModal` gives
    // `IDOK`.
    EXPECT_EQ(ui::IDOK, dlg.DoModal());
    EXPECT_FALSE(driver.gaveUp());
    EXPECT_EQ(QStringList{QStringLiteral("All done.")}, boxesAtOutcome);
    EXPECT_TRUE(visibleBoxes().isEmpty());
    EXPECT_EQ(50, dlg.ticks);
}
