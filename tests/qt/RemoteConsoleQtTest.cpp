// The remote console in Qt widgets, offscreen, against a simulated Live Tuner on the real
// clock: what it shows idle and while the ECU is upgraded, with pictures of both for a person
// to look at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include "QtTestSupport.h"
#include "device/LiveTunerBlocks.h"
#include "firmware/FirmwareWriter.h"
#include "livetuner/LiveRemoteAccessDlg.h"
#include "resources/ControlIds.h"
#include "sim/DemoLogs.h"
#include "sim/LiveTunerSim.h"
#include "sim/SimulatorBus.h"

using namespace dornick;
using namespace dornick::qttest;
using namespace dornick::ids::remote;

namespace {

// Clears the whole block to zeros, then writes the name at its start, so a name shorter than the
// block is followed by zero bytes; the name must fit in the block, since std::copy does not check
// the length.
void StoreName(sim::LiveTunerSim& tuner, uint16_t block, const std::string& name) {
    std::vector<unsigned char>& b = tuner.block(block);
    std::fill(b.begin(), b.end(), 0);
    std::copy(name.begin(), name.end(), b.begin());
}

// Controls are found by an object name equal to their control id in decimal. A missing label gives
// an empty string, which matches none of the texts the steps wait for, so the step simply polls
// again.
QString LabelText(QWidget* dialog, int id) {
    auto* label = dialog->findChild<QLabel*>(QString::number(id));
    return label ? label->text() : QString();
}

// Which of the console's buttons are enabled, in the order of the enabling table.
std::string Enabled(QWidget* dialog) {
    // Holds one character per button, '1' when enabled; a button that is not found counts as '0'.
    // For example, "101111011" means that stop logging and remote button press are the only
    // disabled buttons.
    std::string s;
    for (int id : {kStartLogging, kStopLogging, kDeleteLogs, kFormatMemory, kEcuFirmwareUpdate,
                   kIscCalibration, kRemoteButtonPress, kDownloadLogs, kFullDiagnostics}) {
        auto* w = dialog->findChild<QWidget*>(QString::number(id));
        s += w && w->isEnabled() ? '1' : '0';
    }
    return s;
}

// A simulated Live Tuner on the bus for one test, a little slow and with logs in it; the frames
// it refused fail the test.
struct SimulatedLiveTuner {
    sim::SimulatorBus bus;
    std::shared_ptr<sim::LiveTunerSim> tuner = std::make_shared<sim::LiveTunerSim>();
    // The bus that was installed before; the destructor restores it so later tests do not keep
    // using this simulator.
    DeviceBus* previousBus;

    SimulatedLiveTuner() {
        // The simulated device is attached before the bus is installed with setDeviceBus, which
        // returns the bus it replaces.
        bus.attachSerial(tuner, sim::kLiveTunerHardwareId, "/dev/ttyACM0");
        previousBus = setDeviceBus(&bus);
        tuner->setLatencyMs(3);
        EXPECT_TRUE(tuner->loadLogPages(sim::RecordedRidePages(528, 6)));
        // Reset at the start of each test, so the count starts from zero here.
        g_unansweredStatusPolls = 0;
    }
    // The previous bus goes back first; then every frame the simulator refused is reported as a
    // separate failure of the test that owns this object.
    ~SimulatedLiveTuner() {
        setDeviceBus(previousBus);
        for (const std::string& e : tuner->protocolErrors()) ADD_FAILURE() << e;
    }
};

// The window's close box, and the end of the window, queued (never from inside a handler).
void PressCloseBox(QWidget* d) {
    // reject() is the path a close box takes, so the dialog gets the chance to refuse it. Queuing
    // keeps it out of the step, which runs inside the Driver's timer.
    QMetaObject::invokeMethod(d, [d] { static_cast<QDialog*>(d)->reject(); }, Qt::QueuedConnection);
}
void EndWindow(QWidget* d) {
    // done(0) ends the modal loop directly rather than through reject, so the test can finish even
    // when the dialog refuses the close box.
    QMetaObject::invokeMethod(d, [d] { static_cast<QDialog*>(d)->done(0); }, Qt::QueuedConnection);
}

}  // namespace

TEST(QtRemoteConsole, IdleThenUpgradingTheEcu) {
    SimulatedLiveTuner world;
    sim::LiveTunerSim* tuner = world.tuner.get();
    // The firmware image is padded with 0xFF up to kEcuFirmwareBytes before it is stored in the
    // tuner's ECU firmware block.
    ByteArray image = BelievableFirmwareImage(40000, 5);
    image.resize(kEcuFirmwareBytes, 0xFF);
    const LiveTunerStatus& s = tuner->status();
    tuner->setBlockData(s.ecuFirmwareBlock, image);
    // The firmware's name goes in the block that EcuFirmwareNameBlock derives from the firmware
    // block and the block size.
    StoreName(*tuner, EcuFirmwareNameBlock(s.ecuFirmwareBlock, s.blockSize), "grizzly-700-v2.dud");
    StoreName(*tuner, s.mapNameBlock, "stock-700.map");
    tuner->states().engine().setErrorCodes(0x8001);

    // stage moves from 0 to 3 as each screen appears. The step returns false to keep polling and
    // returns true only once the window has been ended.
    int stage = 0;
    QString question, idleState, idleEcu, upgradingState;
    std::string idleButtons, upgradingButtons;
    bool stayedOpen = false;
    QElapsedTimer sinceClose;
    // The Driver's timer starts here, before DoModal, so its polls run inside the console's modal
    // loop. A step that does not find the console's window returns false and waits.
    Driver driver([&] {
        QWidget* d = findTopLevel(QStringLiteral("4003"));
        if (!d) return false;
        switch (stage) {
            case 0: {
                // Idle, with the ECU's lines filled in by the first refresh.
                if (LabelText(d, kStateLine) != QStringLiteral("Current State: Idle") ||
                    !LabelText(d, kEcuTypeLine).startsWith(QStringLiteral("ECU Type: 2")) ||
                    !d->findChild<QWidget*>(QString::number(kIscCalibration))->isEnabled())
                    return false;
                // Read only after all three conditions hold, so the values come from the refreshed
                // window and not from its initial text.
                idleState = LabelText(d, kStateLine);
                idleEcu = LabelText(d, kEcuErrorLine);
                idleButtons = Enabled(d);
                EXPECT_TRUE(d->grab().save(pictureDir() + QStringLiteral("/4003-idle.png")));
                auto* update = d->findChild<QPushButton*>(QString::number(kEcuFirmwareUpdate));
                // The click is queued because the update button opens a modal message box, and a
                // direct click would run that box's loop inside this step.
                QMetaObject::invokeMethod(
                    update, [update] { update->click(); }, Qt::QueuedConnection);
                stage = 1;
                return false;
            }
            case 1: {
                // The question box is found by its object name; until it shows, the step polls
                // again.
                auto* box = qobject_cast<QMessageBox*>(findTopLevel(QStringLiteral("messagebox")));
                if (!box) return false;
                question = box->text();
                // The answer is queued, so the box closes from the event loop and not from inside
                // the timer handler.
                queueClick(box, QMessageBox::Yes);
                stage = 2;
                return false;
            }
            case 2:
                if (!LabelText(d, kStateLine).contains(QStringLiteral("Upgrade in Progress")))
                    return false;
                upgradingState = LabelText(d, kStateLine);
                upgradingButtons = Enabled(d);
                EXPECT_TRUE(d->grab().save(pictureDir() + QStringLiteral("/4003-upgrading.png")));
                // The close box while the ECU is upgraded: refused.
                PressCloseBox(d);
                // sinceClose starts once the close box is queued, so stage 3 checks visibility at
                // least 200 ms later.
                sinceClose.start();
                stage = 3;
                return false;
            case 3:
                if (sinceClose.elapsed() < 200) return false;
                // Read before EndWindow is queued, so visibility reflects only the refused close
                // box.
                stayedOpen = d->isVisible();
                EndWindow(d);
                return true;
        }
        // Reached only if stage holds a value outside 0 to 3.
        return false;
    });
    CLiveRemoteAccessDlg console;
    // DoModal returns once EndWindow's queued done(0) has run; the steps recorded every value
    // checked below while it ran.
    console.DoModal();

    // gaveUp is set when the Driver's 20-second limit passes, after it has closed every modal
    // window.
    EXPECT_FALSE(driver.gaveUp());
    EXPECT_EQ(QStringLiteral("Current State: Idle"), idleState);
    EXPECT_EQ(QStringLiteral("ECU Error Code(s): 0, 15"), idleEcu);
    EXPECT_EQ("101111011", idleButtons);
    EXPECT_EQ(QStringLiteral("Upgrade ECU firmware?  Connect ECU and turn on key ..."), question);
    EXPECT_EQ(QStringLiteral("Current State: ECU Firmware Upgrade in Progress - Please wait ..."),
              upgradingState);
    // Every button is disabled while the upgrade runs.
    EXPECT_EQ("000000000", upgradingButtons);
    EXPECT_TRUE(stayedOpen);
}

// Delete All Logs asks with No as the button Enter presses; while the Live Tuner deletes, the
// close box is refused and the notice line under the buttons says why.
TEST(QtRemoteConsole, DeleteAsksWithNoByDefaultAndARefusedCloseSaysWhy) {
    SimulatedLiveTuner world;
    int stage = 0;
    bool noIsDefault = false, stayedOpen = false;
    QString notice;
    QElapsedTimer sinceClose;
    // Uses the same staged polling as the upgrade test, with Delete All Logs in place of the
    // firmware update.
    Driver driver([&] {
        QWidget* d = findTopLevel(QStringLiteral("4003"));
        if (!d) return false;
        switch (stage) {
            case 0: {
                auto* del = d->findChild<QPushButton*>(QString::number(kDeleteLogs));
                // The delete button is clicked only once the state line reads Idle and the button
                // is enabled.
                if (LabelText(d, kStateLine) != QStringLiteral("Current State: Idle") ||
                    !del->isEnabled())
                    return false;
                QMetaObject::invokeMethod(del, [del] { del->click(); }, Qt::QueuedConnection);
                stage = 1;
                return false;
            }
            case 1: {
                auto* box = qobject_cast<QMessageBox*>(findTopLevel(QStringLiteral("messagebox")));
                if (!box) return false;
                // The default button is the one Enter presses; it is compared with the box's No
                // button.
                noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
                // Yes is still clicked, so the deletion starts even though No is the default.
                queueClick(box, QMessageBox::Yes);
                stage = 2;
                return false;
            }
            case 2:
                if (!LabelText(d, kStateLine).contains(QStringLiteral("Deleting Logs")))
                    return false;
                PressCloseBox(d);
                sinceClose.start();
                stage = 3;
                return false;
            case 3:
                // The notice line and the picture are taken at least 200 ms after the close box is
                // queued.
                if (sinceClose.elapsed() < 200) return false;
                stayedOpen = d->isVisible();
                notice = LabelText(d, kNoticeLine);
                EXPECT_TRUE(d->grab().save(pictureDir() + QStringLiteral("/4003-busy.png")));
                EndWindow(d);
                return true;
        }
        return false;
    });
    CLiveRemoteAccessDlg console;
    console.DoModal();

    EXPECT_FALSE(driver.gaveUp());
    EXPECT_TRUE(noIsDefault);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(QStringLiteral("The Live Tuner is busy: this window can be closed once it has "
                             "finished, or once it has not answered for 60 seconds."),
              notice);
}
