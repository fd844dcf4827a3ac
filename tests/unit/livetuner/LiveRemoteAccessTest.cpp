// The remote console against a simulated Live Tuner, through the export: the lines it shows,
// the buttons each state allows, the questions and the frames of the buttons, the close
// refusal while the Live Tuner is busy, the restart after an ECU upgrade, the download of
// the logs from the console, and the bounds on every wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "api/Operations.h"
#include "device/LiveTunerBlocks.h"
#include "firmware/FirmwareWriter.h"
#include "livetuner/LiveRemoteAccessDlg.h"
#include "logdata/DecodedSample.h"
#include "resources/ControlIds.h"
#include "sim/DemoLogs.h"
#include "support/SimFixture.h"
#include "support/TempDir.h"

using namespace dornick;
using namespace dornick::ids::remote;

namespace {

constexpr int kConsole = ids::kTemplateRemoteAccess;

// The buttons in the order of the enabling table.
const std::vector<int> kButtons = {kStartLogging,      kStopLogging,       kDeleteLogs,
                                   kFormatMemory,      kEcuFirmwareUpdate, kIscCalibration,
                                   kRemoteButtonPress, kDownloadLogs,      kFullDiagnostics};

std::string Bits(const std::vector<bool>& on) {
    std::string s;
    for (bool b : on) s += b ? '1' : '0';
    return s;
}

// Gives the Live Tuner a name in `block`, as the copy dialogs write one.
void StoreName(sim::LiveTunerSim& tuner, uint16_t block, const std::string& name) {
    std::vector<unsigned char>& b = tuner.block(block);
    std::fill(b.begin(), b.end(), 0);
    std::copy(name.begin(), name.end(), b.begin());
}

uint16_t FirmwareNameBlock(sim::LiveTunerSim& tuner) {
    return EcuFirmwareNameBlock(tuner.status().ecuFirmwareBlock, tuner.status().blockSize);
}

// An ECU firmware image and its name stored in the Live Tuner, as the copy leaves them.
ByteArray StoreFirmware(sim::LiveTunerSim& tuner, const std::string& name) {
    ByteArray image = BelievableFirmwareImage(40000, 5);
    image.resize(kEcuFirmwareBytes, 0xFF);
    tuner.setBlockData(tuner.status().ecuFirmwareBlock, image);
    StoreName(tuner, FirmwareNameBlock(tuner), name);
    return image;
}

struct Console : test::LiveTunerFixture {
    test::TempDir dir;

    Console() { g_unansweredStatusPolls = 0; }

    // Runs the console; the user closes it at `closeAtMs`.
    void run(int64_t closeAtMs) {
        ui.at(closeAtMs, [this] { EXPECT_TRUE(ui.pressEscape(kConsole)); });
        EXPECT_EQ(1, api::LiveRemoteAccess());
        EXPECT_FALSE(ui.stalled());
    }
    ui::HeadlessWindow& window() {
        ui::HeadlessWindow* w = ui.openWindow(kConsole);
        EXPECT_NE(nullptr, w);
        return *w;
    }
    std::string closedText(int id) const { return ui.closedModel(kConsole)->find(id)->text; }
    const std::vector<std::string>& history(int id) { return ui.textHistory(kConsole, id); }
    // The remote commands the Live Tuner received from frame `from` on, as "70/40".
    std::vector<std::string> commands(size_t from = 0) const {
        std::vector<std::string> out;
        const auto& frames = tuner->frames();
        for (size_t i = from; i < frames.size(); ++i) {
            const sim::ReceivedFrame& f = frames[i];
            if (f.command != 0x60 && f.command != 0x70 && f.command != 0x18) continue;
            char s[8];
            std::snprintf(s, sizeof s, "%02X/%02X", f.command, f.sub);
            out.push_back(s);
        }
        return out;
    }
    size_t countFrames(uint8_t command, uint8_t sub) const {
        size_t n = 0;
        for (const sim::ReceivedFrame& f : tuner->frames())
            n += f.command == command && f.sub == sub;
        return n;
    }
    // When each start of `timerId` happened, with its period.
    std::vector<std::pair<int64_t, unsigned>> starts(int timerId) const {
        std::vector<std::pair<int64_t, unsigned>> out;
        for (const ui::TimerStart& t : ui.timerStarts())
            if (t.templateId == kConsole && t.timerId == timerId)
                out.push_back({t.atMs, t.periodMs});
        return out;
    }
};

}  // namespace

TEST(ConsoleLines, ShowWhatTheLiveTunerAndTheEcuReport) {
    struct Case {
        const char* name;
        std::function<void(sim::LiveTunerSim&)> setup;
        std::map<int, std::string> lines;
        int diagnosticsBox = -1;
        sim::LiveTunerGeometry geometry = {};
    };
    // Blocks of 48 data bytes: a name may fill one without a zero after it.
    sim::LiveTunerGeometry tiny;
    tiny.blockSize = 64;
    tiny.blockCount = 2048;
    tiny.logFirstBlock = 1400;
    tiny.logEndBlock = 2048;
    const std::string longName(100, 'x');
    const std::vector<Case> cases = {
        {"a fresh Live Tuner with its ECU",
         [](sim::LiveTunerSim&) {},
         {{kStateLine, "Current State: Idle"},
          {kFirmwareVersionLine, "Live Tuner Firmware Version: 1.1"},
          {kEcuTypeLine, "ECU Type: 2009-2011 Yamaha Grizzly 700"},
          {kEcuFirmwareLine, "ECU Firmware Version: 2.3"},
          {kEcuErrorLine, "ECU Error Code(s): None"},
          {kMapNameLine, "Map filename: "},
          {kEcuFirmwareNameLine, "ECU firmware filename: "},
          {kLogUsageLine, "Log usage: 0.0%"}},
         0},
        {"error codes 0 and 15",
         [](sim::LiveTunerSim& t) { t.states().engine().setErrorCodes(0x8001); },
         {{kEcuErrorLine, "ECU Error Code(s): 0, 15"}}},
        {"error codes 1, 2 and 14",
         [](sim::LiveTunerSim& t) { t.states().engine().setErrorCodes(0x6002); },
         {{kEcuErrorLine, "ECU Error Code(s): 1, 2, 14"}}},
        {"ECU firmware 2.31",
         [](sim::LiveTunerSim& t) { t.states().engine().setFirmware(0x02, 0x31); },
         {{kEcuFirmwareLine, "ECU Firmware Version: 2.31"}}},
        {"ECU firmware 2.3",
         [](sim::LiveTunerSim& t) { t.states().engine().setFirmware(0x02, 0x30); },
         {{kEcuFirmwareLine, "ECU Firmware Version: 2.3"}}},
        {"Live Tuner firmware 0x010A",
         [](sim::LiveTunerSim& t) { t.status().firmwareVersion = 0x010A; },
         {{kFirmwareVersionLine, "Live Tuner Firmware Version: 1.a"}}},
        {"log usage",
         [](sim::LiveTunerSim& t) {
             t.status().logFirstBlock = 16;
             t.status().logEndBlock = 216;
             t.status().logWriteBlock = 123;
         },
         {{kLogUsageLine, "Log usage: 53.5%"}}},
        {"full diagnostics",
         [](sim::LiveTunerSim& t) { t.status().state = 0x80; },
         {{kStateLine, "Current State: Idle"}},
         1},
        {"names stored",
         [](sim::LiveTunerSim& t) {
             StoreName(t, t.status().mapNameBlock, "stock.map");
             StoreName(t, FirmwareNameBlock(t), "ecu-2.dud");
         },
         {{kMapNameLine, "Map filename: stock.map"},
          {kEcuFirmwareNameLine, "ECU firmware filename: ecu-2.dud"}}},
        {"long names",
         [&](sim::LiveTunerSim& t) {
             StoreName(t, t.status().mapNameBlock, longName);
             StoreName(t, FirmwareNameBlock(t), longName);
         },
         {{kMapNameLine, "Map filename: " + longName.substr(0, 74 - 14)},
          {kEcuFirmwareNameLine, "ECU firmware filename: " + longName.substr(0, 74 - 23)}}},
        {"a name that fills the block's data",
         [](sim::LiveTunerSim& t) {
             std::vector<unsigned char>& b = t.block(t.status().mapNameBlock);
             std::fill(b.begin(), b.begin() + 48, 'A');  // the spare bytes stay 0xFF
         },
         {{kMapNameLine, "Map filename: " + std::string(48, 'A')}},
         -1,
         tiny},
        {"an ECU type without a catalogue entry",
         [](sim::LiveTunerSim& t) { t.states().engine().setEcuType(18); },
         {{kEcuTypeLine, "ECU Type: Unavailable"},
          {kEcuFirmwareLine, "ECU Firmware Version: 2.3"}}},
        {"no ECU behind the Live Tuner",
         [](sim::LiveTunerSim& t) { t.states().connectEcu(nullptr); },
         {{kEcuTypeLine, "ECU Type: Unavailable"},
          {kEcuFirmwareLine, "ECU Firmware Version: Unavailable"},
          {kEcuErrorLine, "ECU Error Code(s): Unavailable"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_unansweredStatusPolls = 0;
        test::LiveTunerWorld w(c.geometry);
        c.setup(*w.tuner);
        w.ui.at(2000, [&] { EXPECT_TRUE(w.ui.pressEscape(kConsole)); });
        EXPECT_EQ(1, api::LiveRemoteAccess());
        EXPECT_TRUE(w.boxes().empty());
        const ui::ControlModel* m = w.ui.closedModel(kConsole);
        ASSERT_NE(nullptr, m);
        for (const auto& [id, text] : c.lines) EXPECT_EQ(text, m->find(id)->text) << id;
        if (c.diagnosticsBox >= 0) {
            EXPECT_EQ(c.diagnosticsBox, m->find(kFullDiagnostics)->check);
        }
    }
}

// The buttons each state allows, and whether the window may be closed in it. The console has
// learned the ECU's type and the stored firmware's name while the Live Tuner was idle.
TEST(ConsoleStates, EnableTheButtonsThatSuitThem) {
    struct Case {
        int state;  // set in the Live Tuner; 9: it stops answering; 99: before its first answer
        std::string enabled;  // start, stop, delete, format, update, ISC, button, download, diag.
        bool closes;
    };
    const std::vector<Case> cases = {
        {0, "101111011", true},  {1, "010000000", true},  {2, "000000000", false},
        {3, "000000000", false}, {4, "000000000", false}, {5, "001111010", true},
        {6, "000000100", true},  {7, "000000000", true},  {8, "000000100", true},
        {9, "000000000", true},  {99, "000000000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        g_unansweredStatusPolls = 0;
        test::LiveTunerWorld w;
        StoreFirmware(*w.tuner, "ecu.dud");
        const int64_t lookAt = c.state == 99 ? 0 : c.state == 9 ? 6000 : 1800;
        if (c.state == 9) w.ui.at(1000, [&] { w.tuner->silence(-1); });
        if (c.state < 9) w.ui.at(1000, [&] { w.tuner->status().state = uint8_t(c.state); });
        std::string enabled;
        bool closed = false;
        w.ui.at(lookAt, [&] {
            ui::HeadlessWindow* win = w.ui.openWindow(kConsole);
            ASSERT_NE(nullptr, win);
            std::vector<bool> on;
            for (int id : kButtons) on.push_back(win->isEnabled(id));
            enabled = Bits(on);
            w.ui.pressEscape(kConsole);
            closed = w.ui.openWindow(kConsole) == nullptr;
            // A window that stayed open is ended here, as a test cannot wait for the device.
            if (!closed) win->endDialog(0);
        });
        EXPECT_EQ(1, api::LiveRemoteAccess());
        EXPECT_EQ(c.enabled, enabled);
        EXPECT_EQ(c.closes, closed);
    }
}

// Without a stored firmware name or a known ECU type, the upgrade and the calibration stay off
// even in the idle state.
TEST_F(Console, UpgradeAndCalibrationNeedAFirmwareNameAndAnEcu) {
    tuner->states().connectEcu(nullptr);
    std::string enabled;
    ui.at(1500, [&] {
        std::vector<bool> on;
        for (int id : kButtons) on.push_back(window().isEnabled(id));
        enabled = Bits(on);
    });
    run(2000);
    EXPECT_EQ("101100011", enabled);
}

// Every button as a user meets it, in one session: the questions, the frames each sends, what
// the state line says at once, and what the Live Tuner made of it.
TEST_F(Console, ButtonsAskTheirQuestionsAndSendTheirCommands) {
    StoreFirmware(*tuner, "ecu.dud");
    // The ECU will not enter programming mode: the upgrade fails.
    tuner->states().ecu()->refuseProgrammingMode(true);
    struct Click {
        int64_t atMs;
        int button;
        int answer;  // 0: no question
        std::string commands;
        std::string stateLine;  // right after the click; empty: not looked at
    };
    const std::vector<Click> clicks = {
        {1000, kIscCalibration, 0, "60/63", "Current State: Idle"},
        {1100, kFullDiagnostics, 0, "60/81", ""},
        {1200, kFullDiagnostics, 0, "60/82", ""},
        {1300, kDeleteLogs, ui::IDNO, "", "Current State: Idle"},
        {1400, kFormatMemory, ui::IDNO, "", "Current State: Idle"},
        {1500, kEcuFirmwareUpdate, ui::IDNO, "", "Current State: Idle"},
        {1600, kStartLogging, 0, "70/40", "Current State: Idle"},
        {2600, kStopLogging, 0, "70/48", "Current State: Logging"},
        {3600, kDeleteLogs, ui::IDYES, "70/20", "Current State: Deleting Logs - Please wait ..."},
        {9000, kEcuFirmwareUpdate, ui::IDYES, "70/10",
         "Current State: ECU Firmware Upgrade in Progress - Please wait ..."},
        {12000, kRemoteButtonPress, 0, "70/50", "Current State: ECU Upgrade FAILED"},
        {14000, kFormatMemory, ui::IDYES, "70/30",
         "Current State: Formating Memory - Please wait ..."},
    };
    std::vector<std::string> sent, lines, notices;
    std::vector<int> checks;
    for (const Click& c : clicks) {
        ui.at(c.atMs, [&, c] {
            if (c.answer) ui.answerNext(c.answer);
            notices.push_back(window().text(kNoticeLine));
            const size_t from = tuner->frames().size();
            EXPECT_TRUE(ui.click(kConsole, c.button)) << c.button << " at " << c.atMs;
            std::string s;
            for (const std::string& cmd : commands(from)) s += (s.empty() ? "" : " ") + cmd;
            sent.push_back(s);
            lines.push_back(c.stateLine.empty() ? "" : window().text(kStateLine));
            checks.push_back(window().check(kFullDiagnostics));
        });
    }
    std::string iscNotice;
    ui.at(1001, [&] { iscNotice = window().text(kNoticeLine); });
    run(26000);
    ASSERT_EQ(clicks.size(), sent.size());
    for (size_t i = 0; i < clicks.size(); ++i) {
        SCOPED_TRACE(clicks[i].atMs);
        EXPECT_EQ(clicks[i].commands, sent[i]);
        EXPECT_EQ(clicks[i].stateLine, lines[i]);
    }
    // The box shows what was asked for at once.
    EXPECT_EQ(1, checks[1]);
    EXPECT_EQ(0, checks[2]);
    EXPECT_EQ("ECU ISC Calibration started.", iscNotice);
    // The failed upgrade says what to do next.
    EXPECT_EQ("The ECU was not upgraded: check that it is connected and its key is on, press "
              "Remote Button Press, then try the update again.",
              notices[10]);
    // Deleting the logs and formatting the memory cannot be taken back: No is their default.
    const std::string del = "Delete Logs from Live Tuner|Delete all log files?|292";
    const std::string format =
        "Format Live Tuner Memory|Delete all logs, map and firmware files?|292";
    const std::string upgrade =
        "ECU Firmware Upgrade|Upgrade ECU firmware?  Connect ECU and turn on key ...|36";
    EXPECT_EQ((std::vector<std::string>{del, format, upgrade, del, upgrade, format}), boxes());
    // The remote button acknowledged the failed upgrade; the format erased the stored
    // firmware, so that the ECU cannot be upgraded from it.
    EXPECT_EQ("Current State: Idle", closedText(kStateLine));
    EXPECT_FALSE(ui.closedModel(kConsole)->find(kEcuFirmwareUpdate)->enabled);
    EXPECT_EQ(0, tuner->status().state & 0x7F);
    EXPECT_EQ(tuner->status().logFirstBlock, tuner->status().logWriteBlock);
}

TEST_F(Console, ClosingIsRefusedWhileTheLiveTunerIsBusy) {
    ui.at(1000, [&] { tuner->status().state = 2; });
    bool openAfterEscape = false, openAfterEnter = false;
    ui.at(1800, [&] {
        EXPECT_EQ("Current State: Deleting Logs - Please wait ...", window().text(kStateLine));
        ui.pressEscape(kConsole);
        openAfterEscape = ui.openWindow(kConsole) != nullptr;
    });
    ui.at(2000, [&] { tuner->status().state = 0; });
    // Enter never closes the console, busy or not.
    ui.at(2800, [&] {
        ui.pressEnter(kConsole);
        openAfterEnter = ui.openWindow(kConsole) != nullptr;
    });
    run(3000);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(3000, clock.nowMs());
}

// A busy Live Tuner may leave a poll unanswered, but one whose port has gone is not busy: it
// is away. Pulled out while it deletes, formats or upgrades, it shows "Unable to connect" and
// the window can be closed; plugged in again, it is found and refreshed.
TEST(ConsoleBusyLiveTuner, PulledOutIsUnableToConnectAndClosable) {
    struct Case {
        uint8_t busy;
        bool pluggedInAgain;
    };
    for (Case c : {Case{state::kDeletingLogs, false}, Case{state::kEcuUpgrading, false},
                   Case{state::kFormatting, false}, Case{state::kEcuUpgrading, true}}) {
        SCOPED_TRACE(int(c.busy) * 10 + c.pluggedInAgain);
        g_unansweredStatusPolls = 0;
        test::LiveTunerWorld w;
        w.ui.at(1000, [&] { w.tuner->status().state = c.busy; });
        w.ui.at(2000, [&] { w.tuner->unplug(); });
        std::string away;
        bool closed = false;
        w.ui.at(4000, [&] {
            away = w.ui.openWindow(kConsole)->text(kStateLine);
            if (c.pluggedInAgain) {
                w.tuner->status().state = state::kIdle;
                w.tuner->plugIn();
                return;
            }
            w.ui.pressEscape(kConsole);
            closed = w.ui.openWindow(kConsole) == nullptr;
            // A window that stayed open is ended here, as a test cannot wait for the device.
            if (!closed) w.ui.openWindow(kConsole)->endDialog(0);
        });
        if (c.pluggedInAgain) w.ui.at(6000, [&] { closed = w.ui.pressEscape(kConsole); });
        EXPECT_EQ(1, api::LiveRemoteAccess());
        EXPECT_EQ("Current State: Unable to connect", away);
        EXPECT_TRUE(closed);
        if (c.pluggedInAgain) {
            EXPECT_EQ("Current State: Idle", w.ui.closedModel(kConsole)->find(kStateLine)->text);
            EXPECT_EQ(6000, w.clock.nowMs());
        }
    }
}

// The same when it goes during the refresh that follows a format: a silent poll kept the
// formatting state, and the refresh finds the port gone; it looks for it again meanwhile.
TEST_F(Console, PulledOutDuringTheRefreshAfterAFormatIsUnableToConnect) {
    ui.at(1000, [&] {
        ui.answerNext(ui::IDYES);
        EXPECT_TRUE(ui.click(kConsole, kFormatMemory));
        tuner->silence(1);            // the next poll
        tuner->unplugAfterFrames(2);  // the refresh's status request
    });
    run(4000);
    EXPECT_EQ(4000, clock.nowMs());  // closed when the user asked
    const std::vector<std::string>& states = history(kStateLine);
    EXPECT_NE(states.end(),
              std::find(states.begin(), states.end(), "Current State: Unable to connect"));
}

// Opened from the firmware copy, the console sends the upgrade command once, right after the
// first answered status request, and shows the upgrade under way.
TEST_F(Console, StartsTheEcuUpgradeRightAfterTheFirstAnswer) {
    StoreFirmware(*tuner, "ecu.dud");
    tuner->silence(2);  // the first two status requests go unanswered
    ui.at(3000, [&] { ui.pressEscape(kConsole); });
    ui.at(3001, [&] {
        // Busy upgrading: the window stays; the test ends it.
        if (ui::HeadlessWindow* w = ui.openWindow(kConsole)) w->endDialog(0);
    });
    CLiveRemoteAccessDlg console(nullptr, true);
    console.DoModal();
    const auto& frames = tuner->frames();
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(0x40, frames[0].command);
    EXPECT_EQ(0x40, frames[1].command);
    EXPECT_EQ(0x40, frames[2].command);  // answered
    EXPECT_EQ(0x70, frames[3].command);
    EXPECT_EQ(0x10, frames[3].sub);
    EXPECT_EQ(1u, countFrames(0x70, 0x10));
    EXPECT_EQ(0u, countFrames(0x60, 0x83));  // the ECU is not asked while it is upgraded
    EXPECT_EQ("Current State: ECU Firmware Upgrade in Progress - Please wait ...",
              closedText(kStateLine));
}

// After the ECU upgrade the Live Tuner restarts: the console waits 2 s, looks for it every
// 100 ms, waits 2 s more, then refreshes everything and shows the ECU's new version. No frame
// is sent meanwhile, and the window stays live.
TEST_F(Console, RefreshesOnceTheLiveTunerIsBackAfterTheUpgrade) {
    const ByteArray image = StoreFirmware(*tuner, "ecu-2.dud");
    ui.at(1000, [&] {
        ui.answerNext(ui::IDYES);
        EXPECT_TRUE(ui.click(kConsole, kEcuFirmwareUpdate));
    });
    run(25000);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), tuner->states().ecu()->flash().begin()));
    const LogRecordFields ecu = tuner->states().engine().fields();
    EXPECT_NE("ECU Firmware Version: 2.3", closedText(kEcuFirmwareLine));
    EXPECT_EQ(FirmwareVersionText(ecu.firmwareMajor, ecu.firmwareMinor),
              closedText(kEcuFirmwareLine));
    EXPECT_EQ("Current State: Idle", closedText(kStateLine));

    const std::vector<std::string>& states = history(kStateLine);
    const size_t upgraded = std::find(states.begin(), states.end(),
                                      "Current State: ECU Upgraded SUCCESSFULLY - ECU Rebooting, "
                                      "please wait ...") -
                            states.begin();
    ASSERT_LT(upgraded + 1, states.size());
    EXPECT_EQ("Retrieving Live Tuner status ...", states[upgraded + 1]);

    const auto waits = starts(CLiveRemoteAccessDlg::kTimerReconnect);
    ASSERT_GE(waits.size(), 3u);
    EXPECT_EQ(2000u, waits.front().second);
    EXPECT_EQ(2000u, waits.back().second);
    for (size_t i = 1; i + 1 < waits.size(); ++i) EXPECT_EQ(100u, waits[i].second);
    const int64_t sawUpgraded = waits.front().first;
    const int64_t reopened = waits.back().first;
    // The Live Tuner was away for 2.5 s of it: the console looked for it meanwhile.
    EXPECT_GT(waits.size(), 3u);
    for (const sim::ReceivedFrame& f : tuner->frames())
        EXPECT_FALSE(f.atMs > sawUpgraded && f.atMs < reopened + 2000) << f.atMs;
    const auto refreshes = starts(CLiveRemoteAccessDlg::kTimerRefresh);
    ASSERT_FALSE(refreshes.empty());
    EXPECT_EQ(reopened + 2000, refreshes.back().first);
}

// A Live Tuner that does not come back: the console gives up after 20 s with a message, shows
// "Unable to connect" and stays closable.
TEST_F(Console, GivesUpOnALiveTunerThatDoesNotComeBack) {
    StoreFirmware(*tuner, "ecu.dud");
    tuner->states().staysAwayAfterUpgrade(true);
    ui.at(1000, [&] {
        ui.answerNext(ui::IDYES);
        EXPECT_TRUE(ui.click(kConsole, kEcuFirmwareUpdate));
    });
    run(40000);
    const std::string box =
        "Unable to Connect ...|The Live Tuner has not come back since the ECU was upgraded.\n"
        "Check its USB connection: this window reconnects once it answers.|48";
    ASSERT_EQ(2u, boxes().size());
    EXPECT_EQ(box, boxes()[1]);
    const auto waits = starts(CLiveRemoteAccessDlg::kTimerReconnect);
    ASSERT_FALSE(waits.empty());
    const int64_t gaveUp = ui.prompts()[1].atMs;
    EXPECT_GE(gaveUp, waits.front().first + 2000 + CLiveRemoteAccessDlg::kReconnectLimitMs);
    EXPECT_LE(gaveUp, waits.front().first + 2000 + CLiveRemoteAccessDlg::kReconnectLimitMs + 100);
    EXPECT_EQ("Current State: Unable to connect", closedText(kStateLine));
    EXPECT_EQ(40000, clock.nowMs());  // closed when the user asked
}

// The console that waits for the Live Tuner to restart can be closed meanwhile.
TEST_F(Console, CanBeClosedWhileTheLiveTunerRestarts) {
    StoreFirmware(*tuner, "ecu.dud");
    tuner->states().staysAwayAfterUpgrade(true);
    ui.at(1000, [&] {
        ui.answerNext(ui::IDYES);
        EXPECT_TRUE(ui.click(kConsole, kEcuFirmwareUpdate));
    });
    run(15000);
    EXPECT_EQ(15000, clock.nowMs());
    EXPECT_EQ(1u, boxes().size());  // the question only
}

TEST_F(Console, DownloadsTheLogsAndGoesOnPolling) {
    const std::vector<unsigned char> pages = sim::RecordedRidePages(528, 3);
    ASSERT_TRUE(tuner->loadLogPages(pages));
    const std::string out = dir.file("ride.ltl");
    size_t framesBefore = 0;
    ui.at(1000, [&] {
        framesBefore = tuner->frames().size();
        ui.answerFile(out);
        EXPECT_TRUE(ui.click(kConsole, kDownloadLogs));
    });
    run(60000);
    std::vector<unsigned char> expected = {0x02, 0x10};
    expected.insert(expected.end(), pages.begin(), pages.end());
    EXPECT_EQ(expected, test::TempDir::read(out));
    EXPECT_EQ(std::vector<std::string>{"Success|Live Tuner log files successfully read.|64"},
              boxes());
    EXPECT_EQ((std::vector<int>{kConsole, ids::kTemplateDownloadLogs}), ui.dialogsRun());
    // The download had the port from its first frame; the console polled again afterwards.
    const auto& frames = tuner->frames();
    ASSERT_LT(framesBefore, frames.size());
    EXPECT_EQ(0x40, frames[framesBefore].command);
    size_t lastRead = 0;
    for (size_t i = framesBefore; i < frames.size(); ++i)
        if ((frames[i].command & 0xF0) == 0x20) lastRead = i;
    ASSERT_LT(lastRead + 1, frames.size());
    EXPECT_EQ(0x40, frames[lastRead + 1].command);
    EXPECT_EQ("Current State: Idle", closedText(kStateLine));
}

// The first unanswered poll shows nothing; the second shows "Unable to connect" with every
// button off; the first answer afterwards refreshes everything.
TEST_F(Console, SilentLiveTunerIsUnableToConnectUntilItAnswers) {
    ui.at(1000, [&] { tuner->silence(-1); });
    std::string afterFirst, afterSecond;
    ui.at(2100, [&] { afterFirst = window().text(kStateLine); });
    ui.at(4000, [&] {
        afterSecond = window().text(kStateLine);
        for (int id : kButtons) EXPECT_FALSE(window().isEnabled(id)) << id;
        tuner->silence(0);
    });
    run(6000);
    EXPECT_EQ("Current State: Idle", afterFirst);
    EXPECT_EQ("Current State: Unable to connect", afterSecond);
    EXPECT_EQ(2u, starts(CLiveRemoteAccessDlg::kTimerRefresh).size());
    EXPECT_EQ("Current State: Idle", closedText(kStateLine));
    EXPECT_EQ("ECU Type: 2009-2011 Yamaha Grizzly 700", closedText(kEcuTypeLine));
}

// The count of unanswered polls outlives a console: a poll left unanswered before the first
// console closed counts for the next one.
TEST_F(Console, UnansweredPollsCountAcrossConsoles) {
    // While logging, a refresh is one status request, and the first poll follows 1 ms later.
    tuner->status().state = 1;
    for (int console = 0; console < 2; ++console) {
        SCOPED_TRACE(console);
        const int64_t t0 = clock.nowMs();
        // The first poll goes unanswered; the console is closed before the next one.
        ui.at(t0 + 2, [&] { tuner->silence(1); });
        run(t0 + 1000);
    }
    const std::vector<std::string>& states = history(kStateLine);
    EXPECT_EQ(1, std::count(states.begin(), states.end(), "Current State: Unable to connect"));
    EXPECT_EQ(2, g_unansweredStatusPolls);
}

TEST_F(Console, LooksForTheLiveTunerForTenSecondsAtMost) {
    tuner->unplug();
    run(60000);  // the user would close it only after a minute
    ASSERT_EQ(std::vector<std::string>{"Unable to Connect ...|Live Tuner Not Connected.|16"},
              boxes());
    EXPECT_EQ(CLiveRemoteAccessDlg::kConnectLimitMs, ui.prompts()[0].atMs);
    EXPECT_EQ(std::vector<std::string>{"Enabling live tuner remote mode..."}, history(kStateLine));
    // It looked every 100 ms.
    EXPECT_EQ(100u, starts(CLiveRemoteAccessDlg::kTimerConnect).size());
}

TEST_F(Console, CanBeClosedOrFindsTheLiveTunerWhileLookingForIt) {
    for (bool plugIn : {false, true}) {
        SCOPED_TRACE(plugIn);
        test::LiveTunerWorld w;
        w.tuner->unplug();
        if (plugIn) w.ui.at(3000, [&] { w.tuner->plugIn(); });
        w.ui.at(5000, [&] { EXPECT_TRUE(w.ui.pressEscape(kConsole)); });
        EXPECT_EQ(1, api::LiveRemoteAccess());
        EXPECT_TRUE(w.boxes().empty());
        EXPECT_EQ(5000, w.clock.nowMs());
        EXPECT_EQ(plugIn ? "Current State: Idle" : "Enabling live tuner remote mode...",
                  w.ui.closedModel(kConsole)->find(kStateLine)->text);
    }
}

// The ECU status loop: a valid record ends it, four requests without one give up, a short
// record starts the count again, and a run of short records ends after 16 requests.
TEST(ConsoleEcuStatus, AsksABoundedNumberOfTimes) {
    struct Case {
        const char* name;
        std::string replies;  // per request: F full, S short, N nothing; the last repeats
        size_t requests;
        std::string versionLine;
    };
    const std::vector<Case> cases = {
        {"answers at once", "F", 1, "ECU Firmware Version: 2.3"},
        {"answers at the third request", "NNF", 3, "ECU Firmware Version: 2.3"},
        {"never answers", "N", 4, "ECU Firmware Version: Unavailable"},
        {"busy once, then silent", "NSN", 5, "ECU Firmware Version: Unavailable"},
        {"busy, then answers", "SSSSSSF", 7, "ECU Firmware Version: 2.3"},
        {"always busy", "S", 16, "ECU Firmware Version: Unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_unansweredStatusPolls = 0;
        test::LiveTunerWorld w;
        size_t asked = 0;
        sim::EngineModel engine(1);
        w.tuner->liveRecord = [&] {
            const char kind = c.replies[std::min(asked++, c.replies.size() - 1)];
            if (kind == 'N') return std::vector<unsigned char>{};
            return engine.record(kind == 'F');
        };
        w.ui.at(5000, [&] { EXPECT_TRUE(w.ui.pressEscape(kConsole)); });
        EXPECT_EQ(1, api::LiveRemoteAccess());
        size_t requests = 0, reads = 0;
        for (const sim::ReceivedFrame& f : w.tuner->frames()) {
            requests += f.command == 0x60 && f.sub == 0x83;
            reads += f.command == 0x50;
        }
        EXPECT_EQ(c.requests, requests);
        EXPECT_EQ(c.requests, reads);
        EXPECT_EQ(c.versionLine, w.ui.closedModel(kConsole)->find(kEcuFirmwareLine)->text);
    }
}

TEST(ConsoleReadErrors, EndTheConsoleWithTheirBox) {
    struct Case {
        const char* name;
        std::function<void(sim::LiveTunerSim&)> fault;
        std::string box;
    };
    const std::vector<Case> cases = {
        {"map name", [](sim::LiveTunerSim& t) { t.failReadOfBlock(t.status().mapNameBlock); },
         "Read error|Failed to retrieve map filename.|16"},
        {"firmware name", [](sim::LiveTunerSim& t) { t.failReadOfBlock(FirmwareNameBlock(t)); },
         "Read error|Failed to retrieve ECU firmware filename.|16"},
        {"ECU status",
         [](sim::LiveTunerSim& t) {
             t.liveRecord = [&t] {
                 t.silence(1);  // this reply is lost
                 return std::vector<unsigned char>{};
             };
         },
         "Read error|Failed to retrieve ECU status.|16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_unansweredStatusPolls = 0;
        test::LiveTunerWorld w;
        c.fault(*w.tuner);
        EXPECT_EQ(1, api::LiveRemoteAccess());
        EXPECT_EQ(std::vector<std::string>{c.box}, w.boxes());
        EXPECT_FALSE(w.ui.stalled());
        // A block read waits 5.5 s at most for its reply.
        EXPECT_LT(w.clock.nowMs(), 7000);
    }
}

namespace {

const std::string kBusyNotice =
    "The Live Tuner is busy: this window can be closed once it has finished, or once it has not "
    "answered for 60 seconds.";
const std::string kNoFirmwareNotice =
    "No ECU firmware is stored in the Live Tuner: copy an ECU firmware file into it, then update "
    "the ECU from here.";
const std::string kStateChangedNotice =
    "The Live Tuner's state changed while the question was open: nothing was sent.";

// The last status request sent before `ms`.
int64_t LastStatusRequestBefore(const sim::LiveTunerSim& tuner, int64_t ms) {
    int64_t last = -1;
    for (const sim::ReceivedFrame& f : tuner.frames())
        if (f.command == 0x40 && f.atMs < ms) last = f.atMs;
    return last;
}

}  // namespace

// A busy Live Tuner that stops answering but stays plugged in keeps the console open for 60 s
// at most: before that a close attempt is refused with the reason on the notice line; after
// it Escape asks first (No the default) and Yes closes the console with nothing more sent,
// while Ctrl-C, which asks nothing, closes it at once. (Each unanswered request blocks for
// most of a second, so the attempts land a little after the times they are planned for.)
TEST(ConsoleSilentBusyLiveTuner, MayBeClosedOnceSilentForSixtySeconds) {
    for (bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt ? "Ctrl-C" : "Escape");
        g_unansweredStatusPolls = 0;
        test::LiveTunerWorld w;
        auto attempt = [&] {
            return interrupt ? w.ui.interrupt(kConsole) : w.ui.pressEscape(kConsole);
        };
        auto open = [&] { return w.ui.openWindow(kConsole) != nullptr; };
        int64_t lastAnswer = -1, closedAt = -1;
        std::string refusedNotice;
        bool openAt30 = false, openAt59 = false, openAfterNo = false;
        // It starts deleting the logs, and is not heard of again.
        w.ui.at(1001, [&] {
            w.tuner->states().timings().deleteMs = 3'600'000;
            w.ui.answerNext(ui::IDYES);
            EXPECT_TRUE(w.ui.click(kConsole, kDeleteLogs));
            w.tuner->states().silentInState(state::kDeletingLogs);
            lastAnswer = LastStatusRequestBefore(*w.tuner, 1001);
            w.ui.at(lastAnswer + 30'000, [&] {
                attempt();
                openAt30 = open();
                refusedNotice = w.ui.openWindow(kConsole)->text(kNoticeLine);
            });
            w.ui.at(lastAnswer + 59'000, [&] {
                EXPECT_LT(w.clock.nowMs(), lastAnswer + 60'000);
                attempt();
                openAt59 = open();
            });
            w.ui.at(lastAnswer + 60'100, [&] {
                if (!interrupt) w.ui.answerNext(ui::IDNO);
                closedAt = w.clock.nowMs();
                attempt();
                openAfterNo = open();
            });
            if (!interrupt)
                w.ui.at(lastAnswer + 62'000, [&] {
                    w.ui.answerNext(ui::IDYES);
                    closedAt = w.clock.nowMs();
                    attempt();
                });
        });
        // A console that stayed open is ended here, as a test cannot wait for ever.
        w.ui.at(200'000, [&] {
            if (ui::HeadlessWindow* win = w.ui.openWindow(kConsole)) win->endDialog(0);
        });
        EXPECT_EQ(1, api::LiveRemoteAccess());
        ASSERT_GT(lastAnswer, 0);
        EXPECT_TRUE(openAt30);
        EXPECT_EQ(kBusyNotice, refusedNotice);
        EXPECT_TRUE(openAt59);
        EXPECT_EQ(!interrupt, openAfterNo);
        EXPECT_EQ(closedAt, w.clock.nowMs());
        // Nothing was sent once the console closed.
        EXPECT_LE(w.tuner->frames().back().atMs, closedAt);
        const std::string question =
            "Live Tuner Not Answering|The Live Tuner has not answered for 60 seconds. Close the "
            "console anyway?|292";
        const std::string del = "Delete Logs from Live Tuner|Delete all log files?|292";
        const std::vector<std::string> expected =
            interrupt ? std::vector<std::string>{del}
                      : std::vector<std::string>{del, question, question};
        EXPECT_EQ(expected, w.boxes());
    }
}

// The close question offered after a minute of silence acts only if the silence holds: a
// Live Tuner that answers again, still busy, while the question is open keeps the console.
TEST_F(Console, CloseQuestionYesKeepsTheConsoleWhenTheLiveTunerAnswersAgain) {
    std::string notice;
    bool openAfterYes = false;
    ui.at(1001, [&] {
        tuner->states().timings().deleteMs = 3'600'000;
        ui.answerNext(ui::IDYES);
        EXPECT_TRUE(ui.click(kConsole, kDeleteLogs));
        tuner->states().silentInState(state::kDeletingLogs);
    });
    ui.at(62'000, [&] {
        ui.answerNext(ui::IDYES, 3000);
        ui.at(clock.nowMs() + 1000, [&] { tuner->states().silentInState(-1); });
        EXPECT_TRUE(ui.pressEscape(kConsole));
        openAfterYes = ui.openWindow(kConsole) != nullptr;
        notice = window().text(kNoticeLine);
        window().endDialog(0);
    });
    EXPECT_EQ(1, api::LiveRemoteAccess());
    ASSERT_EQ(2u, boxes().size());
    EXPECT_EQ(0u, boxes()[1].rfind("Live Tuner Not Answering|", 0));
    EXPECT_TRUE(openAfterYes);
    EXPECT_EQ(
        "The Live Tuner answers again and is still busy: this window can be closed once it has "
        "finished.",
        notice);
}

// A Live Tuner silent while it upgrades the ECU still has its outcome shown: the console does
// not miss the state it reports at the end.
TEST_F(Console, ShowsTheOutcomeOfAnUpgradeDuringWhichItWasSilent) {
    StoreFirmware(*tuner, "ecu-2.dud");
    tuner->states().silentInState(state::kEcuUpgrading);
    ui.at(1000, [&] {
        ui.answerNext(ui::IDYES);
        EXPECT_TRUE(ui.click(kConsole, kEcuFirmwareUpdate));
    });
    run(30000);
    const std::vector<std::string>& states = history(kStateLine);
    EXPECT_NE(states.end(),
              std::find(states.begin(), states.end(),
                        "Current State: ECU Upgraded SUCCESSFULLY - ECU Rebooting, please wait ..."));
    EXPECT_EQ(states.end(),
              std::find(states.begin(), states.end(), "Current State: Unable to connect"));
    EXPECT_EQ("Current State: Idle", closedText(kStateLine));
    const LogRecordFields ecu = tuner->states().engine().fields();
    EXPECT_EQ(FirmwareVersionText(ecu.firmwareMajor, ecu.firmwareMinor),
              closedText(kEcuFirmwareLine));
}

// The stored firmware's name is read again at every full refresh: after a format it reads as
// erased, the ECU firmware update is off and the console says what to do next.
TEST_F(Console, AFormatTakesTheFirmwareUpdateAway) {
    StoreFirmware(*tuner, "ecu.dud");
    bool before = false, after = true;
    std::string nameLine, notice;
    ui.at(1000, [&] {
        before = window().isEnabled(kEcuFirmwareUpdate);
        ui.answerNext(ui::IDYES);
        EXPECT_TRUE(ui.click(kConsole, kFormatMemory));
    });
    ui.at(12000, [&] {
        EXPECT_EQ("Current State: Idle", window().text(kStateLine));
        after = window().isEnabled(kEcuFirmwareUpdate);
        nameLine = window().text(kEcuFirmwareNameLine);
        notice = window().text(kNoticeLine);
    });
    run(13000);
    EXPECT_TRUE(before);
    EXPECT_FALSE(after);
    EXPECT_EQ("ECU firmware filename: ", nameLine);
    EXPECT_EQ(kNoFirmwareNotice, notice);
}

// No command lands between an ECU status request and its reply: while the console reads the
// ECU's status its command buttons are off, and a Yes given meanwhile acts once the reading
// has ended.
TEST_F(Console, CommandsNeverLandInsideTheEcuStatusLoop) {
    StoreFirmware(*tuner, "ecu.dud");
    std::vector<std::string> enabledInLoop;
    std::vector<bool> clicked;
    tuner->onCommand = [&](uint8_t command, uint8_t sub) {
        if (command != 0x60 || sub != 0x83 || clock.nowMs() < 3000) return;
        // A click 10 ms after the request, before its reply is read.
        ui.at(clock.nowMs() + 10, [&] {
            std::vector<bool> on;
            for (int id : kButtons) on.push_back(window().isEnabled(id));
            enabledInLoop.push_back(Bits(on));
            clicked.push_back(ui.click(kConsole, kStartLogging));
        });
    };
    // The question is open when two polls go unanswered ("Unable to connect"); the full refresh
    // once it answers again asks the ECU, and the Yes comes during that.
    ui.at(900, [&] {
        ui.answerNext(ui::IDYES, 4060);
        EXPECT_TRUE(ui.click(kConsole, kDeleteLogs));
    });
    ui.at(1000, [&] {
        tuner->silence(2);
        // An ECU that keeps answering "busy": the refresh asks it 16 times.
        tuner->states().ecuAlwaysBusy(true);
    });
    run(12000);

    const auto& frames = tuner->frames();
    size_t requests = 0;
    int64_t firstRequest = -1, lastReply = -1, deleteAt = -1;
    bool inLoop = false;
    for (const sim::ReceivedFrame& f : frames) {
        if (f.command == 0x60 && f.sub == 0x83) {
            EXPECT_FALSE(inLoop) << "a second request before the reply, at " << f.atMs;
            inLoop = true;
            if (f.atMs >= 3000 && firstRequest < 0) firstRequest = f.atMs;
            requests += f.atMs >= 3000;
            continue;
        }
        if (f.command == 0x50) {
            inLoop = false;
            if (f.atMs >= 3000) lastReply = f.atMs;
            continue;
        }
        EXPECT_FALSE(inLoop) << "frame " << int(f.command) << "/" << int(f.sub) << " at "
                             << f.atMs << " between an ECU status request and its reply";
        if (f.command == 0x70 && f.sub == 0x20) deleteAt = f.atMs;
    }
    ASSERT_EQ(16u, requests);
    ASSERT_FALSE(enabledInLoop.empty());
    for (const std::string& on : enabledInLoop) EXPECT_EQ("000000000", on);
    for (bool c : clicked) EXPECT_FALSE(c);
    // The Yes came between a request and its reply; the command followed the loop's end.
    ASSERT_EQ(1u, ui.prompts().size());
    EXPECT_GT(ui.prompts()[0].closedMs, firstRequest);
    EXPECT_LT(ui.prompts()[0].closedMs, lastReply);
    EXPECT_GT(deleteAt, lastReply);
    EXPECT_EQ(0u, countFrames(0x70, 0x40));
}

// A question answered Yes acts only in the state that offered it: the Live Tuner started
// logging by its own button meanwhile, so nothing is sent and the console says why.
TEST(ConsoleQuestions, ActOnlyInTheStateThatOfferedThem) {
    struct Case {
        int button;
        uint8_t sub;
    };
    for (Case c : {Case{kDeleteLogs, 0x20}, Case{kFormatMemory, 0x30},
                   Case{kEcuFirmwareUpdate, 0x10}}) {
        SCOPED_TRACE(c.button);
        g_unansweredStatusPolls = 0;
        test::LiveTunerWorld w;
        StoreFirmware(*w.tuner, "ecu.dud");
        std::string notice;
        w.ui.at(1000, [&] {
            w.ui.answerNext(ui::IDYES, 2000);
            EXPECT_TRUE(w.ui.click(kConsole, c.button));
        });
        w.ui.at(1500, [&] { w.tuner->states().command(0x70, 0x50); });  // its own button
        w.ui.at(3500, [&] { notice = w.ui.openWindow(kConsole)->text(kNoticeLine); });
        w.ui.at(4000, [&] { EXPECT_TRUE(w.ui.pressEscape(kConsole)); });
        EXPECT_EQ(1, api::LiveRemoteAccess());
        size_t sent = 0;
        for (const sim::ReceivedFrame& f : w.tuner->frames()) sent += f.command == 0x70;
        EXPECT_EQ(0u, sent);
        EXPECT_EQ(kStateChangedNotice, notice);
        EXPECT_EQ("Current State: Logging",
                  w.ui.closedModel(kConsole)->find(kStateLine)->text);
    }
}
