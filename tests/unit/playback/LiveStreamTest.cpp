// Streaming from the Live Tuner as the user sees it: the engine on every field and on the
// chart, the first reply after a connect left out, bad records counted, a lost link tried again,
// and a Live Tuner that cannot be found.
#include <map>
#include <set>

#include "StreamFixture.h"
#include "playback/ChannelControls.h"
#include "playback/PlaybackSettings.h"
#include "sim/EngineModel.h"

using namespace dornick;
using namespace dornick::test;
using ui::Checked;
using ui::Unchecked;
using Mode = CLivePlaybackDataDlg::ControlMode;

using Stream = StreamFixture;

namespace {
std::vector<int64_t> StreamTimerPeriods(const ui::HeadlessUi& ui, int64_t from, int64_t to) {
    std::vector<int64_t> out;
    for (const ui::TimerStart& t : ui.timerStarts())
        if (t.timerId == CLivePlaybackDataDlg::TimerStream && t.atMs >= from && t.atMs < to)
            out.push_back(t.periodMs);
    return out;
}
}  // namespace

TEST_F(Stream, ShowsTheEngineOnEveryFieldAndOnTheChart) {
    tuner->status().state |= state::kFullDiagnosticsBit;
    PlaybackSettings settings;
    settings.scale = {0, 500, 0, 500};
    settings.plots.plot(1) = PlotSlot{0, kChannelRpm, 0, 9000};
    settings.plots.plot(2) = PlotSlot{0, kChannelThrottlePosition, 0, 100};
    settings.plots.plot(3) = PlotSlot{0, kChannelInjector1Pulsewidth, 0, 20};
    dir.file("data/Quorvane/settings.bak", AsText(EncodeSettings(settings)));
    at(100, [&] {
        ASSERT_TRUE(click(pb::kStream));
        EXPECT_EQ(Checked, check(pb::kStream));
        EXPECT_EQ(Unchecked, check(pb::kPlaybackFromFile));
    });
    at(3000, [&] {
        EXPECT_EQ(Mode::ModeStreamLive, dlg.controlMode());
        EXPECT_EQ("ECU Type: 2009-2011 Yamaha Grizzly 700", text(pb::kEcuTypeLine));
        EXPECT_EQ("ECU Firmware Version: 2.3", text(pb::kEcuFirmwareLine));
        // A running engine leaves no field at zero but those of a tune not changed and of
        // enrichments that have run out.
        const std::set<int> mayBeZero = {5021, 5022, 5023, 5033, 5034, 5037, 5039};
        for (int ch = 1; ch < kChannelCount; ++ch) {
            const int field = kChannelField[ch];
            if (mayBeZero.count(field)) continue;
            EXPECT_NE(0.0f, dlg.sample().channelValue[size_t(ch)]) << field;
            EXPECT_NE("0", text(field)) << field;
        }
        EXPECT_EQ(Checked, check(pb::kFullDiagnostics));
        EXPECT_EQ(Checked, check(pb::kFirstStatusBox + 2));  // fuel pump
        EXPECT_GT(dlg.sample().channelValue[kChannelRpm], 900.0f);
        // The chart draws the three plots.
        EXPECT_NE(kNoDataSample, dlg.chart().Band(0).sample);
        EXPECT_NE(kNoDataSample, dlg.chart().Band(2).sample);
        EXPECT_EQ(kNoDataSample, dlg.chart().Band(3).sample);
        // What streaming enables: the log and the live tune, PW1 only for this ECU; nothing of
        // the playback.
        for (int id : {pb::kStartLogToFile, pb::kStopLogToFile, pb::kFullDiagnostics, pb::kPw1Up,
                       pb::kPw1Down, pb::kTimingUp, pb::kTimingDown, pb::kResetTune,
                       pb::kShutdownEcu, pb::kAdjustTps, pb::kConfigureGraph})
            EXPECT_TRUE(enabled(id)) << id;
        for (int id : {pb::kPw2Up, pb::kPw2Down, pb::kPlay, pb::kStop, pb::kPosition, pb::kRate,
                       pb::kSelectLog})
            EXPECT_FALSE(enabled(id)) << id;
    });
    run(3100);
    // One exchange per tick, the next tick 1 ms after it.
    std::vector<int64_t> periods = StreamTimerPeriods(ui, 0, 3100);
    EXPECT_EQ(std::vector<int64_t>(periods.size(), 1), periods);
    EXPECT_GT(liveRequests(), 2500u);
    // The screen follows at a display's pace, not at the stream's.
    const std::vector<std::string>& times = ui.textHistory(ids::kTemplatePlayback, pb::kSampleTime);
    EXPECT_GT(times.size(), 150u);
    EXPECT_LE(times.size(), 3000u / CLivePlaybackDataDlg::kScreenPeriodMs + 2);
    EXPECT_TRUE(boxes().empty());
}

// However seldom the screen shows the stream, every good sample becomes a column of the chart,
// and the last one shows even when nothing good follows it.
TEST_F(Stream, EveryGoodSampleIsChartedAndTheLastIsShown) {
    PlaybackSettings settings;
    settings.plots.plot(1) = PlotSlot{0, kChannelRpm, 0, 12000};
    dir.file("data/Quorvane/settings.bak", AsText(EncodeSettings(settings)));
    answerFromQueue();
    int firstColumn = 0;
    at(100, [&] {
        ASSERT_TRUE(click(pb::kStream));
        queue.push_back(Numbered(false, 999));
    });
    at(200, [&] {
        firstColumn = dlg.chart().Picture().firstColumn;
        for (int i = 1; i <= 60; ++i) {
            queue.push_back(Numbered(false, i));
            if (i % 7 == 0) queue.push_back(Bytes(55, 0x5A));
        }
    });
    at(400, [&] {
        const ui::PictureView p = dlg.chart().Picture();
        // Each sample moves the picture on by a few columns.
        ASSERT_GT(p.width, 60 * COscilloscopeCtrl::kShift);
        EXPECT_EQ(60 * COscilloscopeCtrl::kShift,
                  (p.firstColumn - firstColumn + p.width) % p.width);
        EXPECT_EQ("60.060", text(pb::kSampleTime));
        EXPECT_EQ("6000", text(5025));
    });
    run(500);
}

// The first good reply after a connect (also the connect of a second press, while logging) is
// neither shown nor logged: the fields start from "0".
TEST_F(Stream, TheFirstReplyAfterAConnectIsNeverShownNorLogged) {
    answerFromQueue();
    const Bytes dropped1 = Numbered(true, 77), dropped2 = Numbered(true, 88);
    at(100, [&] {
        ASSERT_TRUE(click(pb::kStream));
        queue = {dropped1};
    });
    at(150, [&] {
        EXPECT_EQ(Mode::ModeStreamWaiting, dlg.controlMode());
        // Play belongs to playback: it would stop the stream.
        EXPECT_FALSE(enabled(pb::kPlay));
        EXPECT_EQ("0", text(5025));
        EXPECT_EQ("0.000", text(pb::kSampleTime));
        for (int id = pb::kFirstStatusBox; id <= pb::kLastStatusBox; ++id)
            EXPECT_EQ(Unchecked, check(id));
        queue = {Numbered(true, 1)};
    });
    at(200, [&] {
        EXPECT_EQ(Mode::ModeStreamLive, dlg.controlMode());
        EXPECT_EQ("1.001", text(pb::kSampleTime));
        startLog(logPath);
        queue = {Numbered(true, 2)};
    });
    at(300, [&] {
        ASSERT_TRUE(click(pb::kStream));
        EXPECT_TRUE(dlg.loggingToFile());
        EXPECT_EQ(Checked, check(pb::kStartLogToFile));
        queue = {dropped2, Numbered(true, 3)};
    });
    at(400, [&] { ASSERT_TRUE(click(pb::kStopLogToFile)); });
    run(500);
    for (const std::string& t : ui.textHistory(ids::kTemplatePlayback, pb::kSampleTime)) {
        EXPECT_NE("77.077", t);
        EXPECT_NE("88.088", t);
    }
    Bytes expected = {0x02, 0x10};
    Bytes page = dornick::testing::MakePage(528, {Numbered(true, 2), Numbered(true, 3)},
                                            {0, 110, 55, 2, 0xFFFF, 0});
    expected.insert(expected.end(), page.begin(), page.end());
    EXPECT_EQ(expected, TempDir::read(logPath));
}

// Bad records leave the display as it was and are counted; the 302nd in a row switches to
// waiting (the live tune off, no sample time), and from then on every second one does, until a
// good record comes.
TEST_F(Stream, BadRecordsAreCountedAndThe302ndSwitchesToWaiting) {
    answerFromQueue();
    std::map<int, std::pair<std::string, bool>> seen;  // request -> sample time, Timing + enabled
    std::map<int, int32_t> failures;
    auto previous = tuner->liveRecord;
    tuner->liveRecord = [&, previous] {
        if (requests >= 302 && requests <= 308) {
            seen[requests] = {text(pb::kSampleTime), enabled(pb::kTimingUp)};
            failures[requests] = g_decodeFailures;
        }
        return previous();
    };
    at(100, [&] {
        ASSERT_TRUE(click(pb::kStream));
        queue.push_back(Numbered(false, 999));  // request 0: the first reply
        queue.push_back(Numbered(false, 1));    // request 1: good
        for (int i = 0; i < 305; ++i) queue.push_back(Bytes(55, 0x5A));  // requests 2-306: bad
        queue.push_back(Numbered(false, 2));                             // request 307: good
    });
    run(1000);
    ASSERT_GE(modes.size(), 309u);
    // modes[k]: after request k - 1 was shown; bad record n is request n + 1.
    EXPECT_EQ(Mode::ModeStreamLive, modes[2]);
    EXPECT_EQ(Mode::ModeStreamLive, modes[303]);     // after 301 bad records
    EXPECT_EQ(Mode::ModeStreamWaiting, modes[304]);  // after the 302nd
    EXPECT_EQ(Mode::ModeStreamWaiting, modes[307]);
    EXPECT_EQ(Mode::ModeStreamLive, modes[308]);  // a good one
    EXPECT_EQ(std::make_pair(std::string("1.001"), true), seen[303]);
    EXPECT_EQ(std::make_pair(std::string(""), false), seen[304]);
    EXPECT_EQ(301, failures[303]);
    EXPECT_EQ(300, failures[304]);
    EXPECT_EQ(301, failures[305]);
    EXPECT_EQ(300, failures[306]);
    EXPECT_EQ(0, failures[308]);
}

// The link lost for a few seconds: the window waits (no sample time, the live tune off) and
// tries again every 500 ms; once the Live Tuner is back the stream goes on by itself. A burst
// of bad records changes nothing on screen. A Live Tuner that stops answering is asked every
// 500 ms after each unanswered exchange, and the window can be closed meanwhile.
TEST_F(Stream, ALostLinkIsTriedAgainAndTheStreamComesBack) {
    tuner->setLatencyMs(2);
    std::string before;
    size_t historyBefore = 0;
    at(100, [&] { ASSERT_TRUE(click(pb::kStream)); });
    at(1000, [&] {
        ASSERT_EQ(Mode::ModeStreamLive, dlg.controlMode());
        tuner->dropLink(3000);
    });
    at(2000, [&] {
        EXPECT_EQ(Mode::ModeStreamWaiting, dlg.controlMode());
        EXPECT_EQ("", text(pb::kSampleTime));
        for (int id : {pb::kTimingUp, pb::kPw1Up, pb::kAdjustTps, pb::kFullDiagnostics})
            EXPECT_FALSE(enabled(id)) << id;
        EXPECT_TRUE(enabled(pb::kStartLogToFile));
    });
    at(5000, [&] {
        EXPECT_EQ(Mode::ModeStreamLive, dlg.controlMode());
        EXPECT_NE("", text(pb::kSampleTime));
        tuner->badRecords(50);
    });
    at(5050, [&] {
        before = text(pb::kSampleTime);
        historyBefore = ui.textHistory(ids::kTemplatePlayback, pb::kSampleTime).size();
    });
    at(5140, [&] {
        // 50 bad records take about 150 ms: the display has not moved.
        EXPECT_EQ(before, text(pb::kSampleTime));
        EXPECT_EQ(historyBefore, ui.textHistory(ids::kTemplatePlayback, pb::kSampleTime).size());
        EXPECT_EQ(Mode::ModeStreamLive, dlg.controlMode());
    });
    at(5300, [&] { EXPECT_NE(before, text(pb::kSampleTime)); });
    at(6000, [&] { tuner->silence(-1); });
    at(9000, [&] { EXPECT_EQ(Mode::ModeStreamWaiting, dlg.controlMode()); });
    EXPECT_EQ(ui::IDCANCEL, run(10000));
    // While the link was down, every tick came 500 ms after the one before.
    const std::vector<int64_t> down = StreamTimerPeriods(ui, 1100, 4000);
    ASSERT_GE(down.size(), 5u);
    EXPECT_EQ(std::vector<int64_t>(down.size(), 500), down);
    // Unanswered exchanges: each ends at its bound, then waits 500 ms.
    const std::vector<int64_t> silent = StreamTimerPeriods(ui, 6100, 10000);
    EXPECT_EQ(std::vector<int64_t>(silent.size(), 500), silent);
    EXPECT_GE(silent.size(), 2u);
    EXPECT_LE(silent.size(), 4u);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Stream, ALiveTunerThatIsNotThereLeavesTheWindowIdle) {
    tuner->unplug();
    at(100, [&] { ASSERT_TRUE(click(pb::kStream)); });
    at(200, [&] {
        EXPECT_EQ(Mode::ModeIdle, dlg.controlMode());
        EXPECT_EQ(Unchecked, check(pb::kStream));
        EXPECT_FALSE(enabled(pb::kStartLogToFile));
    });
    run(300);
    EXPECT_EQ(std::vector<std::string>{"Unable to Connect ...|Live Tuner Not Connected.|48"},
              boxes());
    std::vector<int> timers;
    for (const ui::TimerStart& t : ui.timerStarts())
        if (t.atMs >= 100) timers.push_back(t.timerId);
    EXPECT_EQ((std::vector<int>{CLivePlaybackDataDlg::TimerConnectFailed,
                                CLivePlaybackDataDlg::TimerRepaint}),
              timers);
    EXPECT_TRUE(tuner->frames().empty());
}
