// Message boxes and file dialogs: what they show, what they answer, and that a dialog's
// timers keep running while a box of it is open.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "QtTestSupport.h"
#include "platform/ui/UiBackend.h"
#include "platform/ui/qt/QtUiBackend.h"
#include "resources/ControlIds.h"

using namespace dornick;
using namespace dornick::qttest;

namespace {
// Timer identifiers for this file's dialogs: one raises the question, the other counts ticks.
constexpr int kAskTimer = 9996;
constexpr int kTickTimer = 9997;
}  // namespace

// A question raised from a timer is answered through a queued click while the dialog's other
// timer goes on ticking; the answer ends the dialog.
TEST(QtPrompts, BoxFromATimerIsAnsweredWhileTimersKeepFiring) {
    ProbeDialog dlg(ids::kTemplateProgramMap);
    int ticks = 0, ticksWhileOpen = 0;
    bool boxOpen = false;
    dlg.onInit = [](ProbeDialog& d) {
        // The 1 ms timer raises the question almost at once; the 20 ms timer keeps counting ticks
        // throughout.
        d.SetTimer(kAskTimer, 1);
        d.SetTimer(kTickTimer, 20);
    };
    dlg.onTimer = [&](ProbeDialog& d, int id) {
        if (id == kTickTimer) {
            ++ticks;
            if (boxOpen) ++ticksWhileOpen;
            return;
        }
        // The asking timer is killed before the box opens; otherwise it could fire again while the
        // box waits and raise a second question.
        d.KillTimer(kAskTimer);
        boxOpen = true;
        // `MessageBox` does not return until the box is answered, and the 20 ms ticks that arrive
        // meanwhile are counted in `ticksWhileOpen`.
        const int answer = d.MessageBox("Delete all log files?", "Delete Logs from Live Tuner",
                                        ui::MB_YESNO | ui::MB_ICONQUESTION);
        boxOpen = false;
        // The answer becomes the dialog's result, so clicking Yes makes `DoModal` return `IDYES`.
        d.EndDialog(answer);
    };
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool yesNo = false;
    Driver driver([&] {
        auto* box = qobject_cast<QMessageBox*>(findTopLevel(QStringLiteral("messagebox")));
        // The box is left open until at least three 20 ms ticks, roughly 60 ms, have fired while
        // it is showing.
        if (!box || ticksWhileOpen < 3) return false;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        // The buttons must be exactly Yes and No, with no extra button such as Cancel.
        yesNo = box->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
        queueClick(box, QMessageBox::Yes);
        return true;
    });
    EXPECT_EQ(ui::IDYES, dlg.DoModal());
    EXPECT_FALSE(driver.gaveUp());
    EXPECT_EQ(QStringLiteral("Delete Logs from Live Tuner"), title);
    EXPECT_EQ(QStringLiteral("Delete all log files?"), text);
    EXPECT_EQ(QMessageBox::Question, icon);
    EXPECT_TRUE(yesNo);
    EXPECT_GE(ticksWhileOpen, 3);
}

// The flags choose the icon and the buttons; the answer comes back with the platform's values.
TEST(QtPrompts, FlagsChooseIconButtonsAndAnswer) {
    struct Case {
        unsigned flags;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton click;
        int answer;
    };
    // Each row gives the flags, the expected icon and buttons, and the button to click; for
    // example `MB_YESNO | MB_ICONEXCLAMATION` expects a Warning with Yes and No, and clicking Yes
    // must give `IDYES`.
    const Case cases[] = {
        {ui::MB_ICONERROR, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, ui::IDOK},
        {ui::MB_ICONEXCLAMATION, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, ui::IDOK},
        {ui::MB_ICONINFORMATION, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok,
         ui::IDOK},
        {ui::MB_YESNO | ui::MB_ICONQUESTION, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::No, ui::IDNO},
        {ui::MB_YESNO | ui::MB_ICONEXCLAMATION, QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, ui::IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Driver driver([&] {
            auto* box = qobject_cast<QMessageBox*>(findTopLevel(QStringLiteral("messagebox")));
            if (!box) return false;
            icon = box->icon();
            buttons = box->standardButtons();
            queueClick(box, c.click);
            return true;
        });
        // The box has no parent window here, so it does not centre on any dialog.
        EXPECT_EQ(c.answer, ui::qtUiBackend()->messageBox(nullptr, "Text", "Title", c.flags));
        EXPECT_FALSE(driver.gaveUp());
        EXPECT_EQ(c.icon, icon);
        EXPECT_EQ(c.buttons, buttons);
    }
}

TEST(QtPrompts, FileFiltersBecomeQtFilters) {
    // Pairs are split at each "|", a trailing "|" ends the list, patterns split by ";" are joined
    // by spaces, and `*.*` becomes `*`. For example "CSV (*.csv)|*.csv;*.txt|" becomes "CSV (*.csv
    // *.txt)": the description's own bracket is replaced by the converted patterns. A description
    // without a bracket gets one added, and an empty filter gives an empty filter.
    const std::pair<const char*, const char*> cases[] = {
        {"DUD (*.dud)|*.dud|All Files (*.*)|*.*||", "DUD (*.dud);;All Files (*)"},
        {"Live Tuner Log (*.ltl)|*.ltl||", "Live Tuner Log (*.ltl)"},
        {"CSV (*.csv)|*.csv;*.txt|", "CSV (*.csv *.txt)"},
        {"Everything|*.*||", "Everything (*)"},
        {"", ""},
    };
    for (const auto& [windows, qt] : cases)
        EXPECT_EQ(QString::fromLatin1(qt), ui::QtFileFilter(windows)) << windows;
}

// A save dialog is the toolkit's own (findable), starts in the given folder with the given
// name, and adds the default extension to a name typed without one.
TEST(QtPrompts, SaveDialogStartsWhereAskedAndAddsTheExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ui::FileDialogRequest request;
    request.save = true;
    // Two entries, so the dialog is expected to offer two Qt name filters.
    request.filter = "Live Tuner Log (*.ltl)|*.ltl|All Files (*.*)|*.*||";
    request.initialFolder = dir.path().toStdString();
    request.initialName = "ride";
    request.defaultExtension = "ltl";
    // Asking for the overwrite prompt must leave `DontConfirmOverwrite` unset on the dialog.
    request.overwritePrompt = true;
    QStringList filters;
    QString folder, presetName;
    bool confirms = false;
    Driver driver([&] {
        // The dialog can only be found by the name "filedialog" if it is a Qt widget rather than a
        // native dialog.
        auto* fd = qobject_cast<QFileDialog*>(findTopLevel(QStringLiteral("filedialog")));
        if (!fd) return false;
        filters = fd->nameFilters();
        folder = fd->directory().absolutePath();
        confirms = !fd->testOption(QFileDialog::DontConfirmOverwrite);
        // The name field is only read if the toolkit's dialog has a child line edit with this
        // name, so `presetName` stays empty otherwise.
        if (auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            presetName = name->text();
        // Accepting with the preset name "ride", which has no extension, is what lets the test see
        // "ltl" being added.
        QMetaObject::invokeMethod(
            fd, [fd] { static_cast<QDialog*>(fd)->accept(); }, Qt::QueuedConnection);
        return true;
    });
    const std::optional<std::string> chosen = ui::qtUiBackend()->fileDialog(nullptr, request);
    EXPECT_FALSE(driver.gaveUp());
    EXPECT_EQ(
        (QStringList{QStringLiteral("Live Tuner Log (*.ltl)"), QStringLiteral("All Files (*)")}),
        filters);
    EXPECT_EQ(QDir(dir.path()).absolutePath(), folder);
    EXPECT_EQ(QStringLiteral("ride"), presetName);
    EXPECT_TRUE(confirms);
    ASSERT_TRUE(chosen.has_value());
    // "ride" plus the default extension "ltl", inside the starting folder.
    EXPECT_EQ(QDir(dir.path()).absoluteFilePath(QStringLiteral("ride.ltl")).toStdString(), *chosen);
}

TEST(QtPrompts, CancelledOpenDialogChoosesNothing) {
    ui::FileDialogRequest request;
    request.filter = "DUD (*.dud)|*.dud||";
    Driver driver([&] {
        auto* fd = qobject_cast<QFileDialog*>(findTopLevel(QStringLiteral("filedialog")));
        if (!fd) return false;
        // Rejecting the dialog must leave the result empty rather than give a path.
        QMetaObject::invokeMethod(
            fd, [fd] { static_cast<QDialog*>(fd)->reject(); }, Qt::QueuedConnection);
        return true;
    });
    EXPECT_FALSE(ui::qtUiBackend()->fileDialog(nullptr, request).has_value());
    EXPECT_FALSE(driver.gaveUp());
}

// A box shows its detail under its text, is wide enough for its whole title, and opens centred
// over the dialog that asked, also while that dialog is still starting its work and not shown.
TEST(QtPrompts, BoxCarriesItsDetailFitsItsTitleAndCentresOnItsDialog) {
    struct Case {
        bool duringInit;
        std::string text, title, detail;
    };
    // The first case asks from initialisation with a detail line; the second asks from a timer
    // once the dialog is shown, and has no detail.
    for (const Case& c :
         {Case{true, "Invalid Firmware File.", "Unable to Load ...",
               "/home/rider/ecu.dud, line 12: bad checksum"},
          Case{false, "Gone.", "Unable to Connect to the USB Interface ...", ""}}) {
        SCOPED_TRACE(c.title);
        ProbeDialog dlg(ids::kTemplateFlashFirmware);
        auto ask = [&c](ProbeDialog& d) {
            // The fourth argument becomes the box's informative text; `EndDialog(0)` then makes
            // `DoModal` return 0.
            d.MessageBox(c.text, c.title, ui::MB_ICONERROR, c.detail);
            d.EndDialog(0);
        };
        if (c.duringInit) {
            dlg.onInit = ask;
        } else {
            // A 1 ms timer delays the question until the dialog's event loop is running, so the
            // dialog can be shown by then.
            dlg.onInit = [](ProbeDialog& d) { d.SetTimer(kAskTimer, 1); };
            dlg.onTimer = [&](ProbeDialog& d, int) {
                d.KillTimer(kAskTimer);
                ask(d);
            };
        }
        QString detail;
        int boxWidth = 0, titleWidth = 0;
        QPoint boxCentre, dialogCentre;
        Driver driver([&] {
            auto* box = qobject_cast<QMessageBox*>(findTopLevel(QStringLiteral("messagebox")));
            if (!box) return false;
            detail = box->informativeText();
            boxWidth = box->width();
            QFont bold = box->font();
            bold.setBold(true);
            // The title's width is measured in the box's font made bold, and the box must be more
            // than 100 pixels wider than that.
            titleWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
            boxCentre = box->frameGeometry().center();
            // A dialog without a window above it opens in the middle of the screen; one that
            // has not shown yet is to appear there.
            dialogCentre = c.duringInit
                               ? QGuiApplication::primaryScreen()->availableGeometry().center()
                               : dlg.qt()->dialog()->frameGeometry().center();
            queueClick(box, QMessageBox::Ok);
            return true;
        });
        EXPECT_EQ(0, dlg.DoModal());
        EXPECT_FALSE(driver.gaveUp());
        EXPECT_EQ(QString::fromStdString(c.detail), detail);
        EXPECT_GT(boxWidth, titleWidth + 100);
        // The box's centre may lie at most 40 pixels, counted as horizontal plus vertical
        // distance, from the expected centre.
        EXPECT_LE((boxCentre - dialogCentre).manhattanLength(), 40)
            << boxCentre.x() << "," << boxCentre.y() << " vs " << dialogCentre.x() << ","
            << dialogCentre.y();
    }
}
