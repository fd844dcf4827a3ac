// The live tune buttons while the stream runs: each button's frame, the pulse width buttons
// following the ECU, the full-diagnostics box, the guided throttle sensor adjustment, and what
// the simulated engine makes of it all.
#include "StreamFixture.h"

using namespace dornick;
using namespace dornick::test;
using ui::Checked;
using ui::Unchecked;

using LiveTune = StreamFixture;

TEST_F(LiveTune, EachButtonSendsItsOneFrame) {
    struct Case {
        int button;
        uint8_t sub;
    };
    const Case cases[] = {{pb::kPw1Up, 0x77},     {pb::kPw1Down, 0x73},    {pb::kPw2Up, 0x65},
                          {pb::kPw2Down, 0x64},   {pb::kTimingUp, 0x71},   {pb::kTimingDown, 0x61},
                          {pb::kResetTune, 0x72}, {pb::kShutdownEcu, 0x58}};
    tuner->states().engine().setEcuType(4);  // twin injectors: every button is enabled
    at(100, [&] { ASSERT_TRUE(click(pb::kStream)); });
    int64_t t = 500;
    for (const Case& c : cases) {
        at(t, [&, c] {
            SCOPED_TRACE(c.button);
            tuner->clearFrames();
            // Shutdown ECU asks first (below); here the answer is Yes.
            if (c.button == pb::kShutdownEcu) ui.answerNext(ui::IDYES);
            ASSERT_TRUE(click(c.button));
            ASSERT_EQ(1u, tuner->frames().size());
            const sim::ReceivedFrame& f = tuner->frames()[0];
            EXPECT_EQ(0x60, f.command);
            EXPECT_EQ(c.sub, f.sub);
            EXPECT_EQ(0, f.address);
            EXPECT_EQ(0, f.length);
            Bytes expected(64, 0);
            expected[0] = 0x60;
            expected[1] = c.sub;
            EXPECT_EQ(expected, f.bytes);  // no payload, the check word 0
        });
        t += 100;
    }
    run(t);
    EXPECT_EQ(1u, boxes().size());  // the shutdown question
}

// PW1 +/- and PW2 +/- follow the tuning the ECU of each sample allows; outside streaming they
// stay off.
TEST_F(LiveTune, PulseWidthButtonsFollowTheEcu) {
    struct Case {
        uint8_t ecuType;
        bool pw1, pw2;
    };
    const Case cases[] = {{7, true, false}, {4, true, true}, {13, false, false}, {17, true, false}};
    at(100, [&] { ASSERT_TRUE(click(pb::kStream)); });
    int64_t t = 100;
    for (const Case& c : cases) {
        at(t, [&, c] { tuner->states().engine().setEcuType(c.ecuType); });
        at(t + 100, [&, c] {
            SCOPED_TRACE(int(c.ecuType));
            EXPECT_EQ(c.pw1, enabled(pb::kPw1Up));
            EXPECT_EQ(c.pw1, enabled(pb::kPw1Down));
            EXPECT_EQ(c.pw2, enabled(pb::kPw2Up));
            EXPECT_EQ(c.pw2, enabled(pb::kPw2Down));
        });
        t += 200;
    }
    at(t, [&] {
        ui.answerFile(std::nullopt);
        ASSERT_TRUE(click(pb::kPlaybackFromFile));
        for (int id : {pb::kPw1Up, pb::kPw1Down, pb::kPw2Up, pb::kPw2Down, pb::kTimingUp})
            EXPECT_FALSE(enabled(id)) << id;
    });
    run(t + 100);
}

// Two clicks switch full diagnostics on and off, and the stream shows that the Live Tuner
// switched: the mark follows the records.
TEST_F(LiveTune, FullDiagnosticsSwitchTheRecordKind) {
    at(100, [&] { ASSERT_TRUE(click(pb::kStream)); });
    at(200, [&] {
        EXPECT_EQ(Unchecked, check(pb::kFullDiagnostics));
        ASSERT_TRUE(click(pb::kFullDiagnostics));
    });
    at(300, [&] {
        EXPECT_EQ(Checked, check(pb::kFullDiagnostics));
        EXPECT_NE("0", text(5032));  // injector 1 pulse width: full records only
        ASSERT_TRUE(click(pb::kFullDiagnostics));
    });
    at(400, [&] {
        EXPECT_EQ(Unchecked, check(pb::kFullDiagnostics));
        EXPECT_EQ("0", text(5032));
    });
    run(500);
    EXPECT_EQ((std::vector<std::string>{"60/81", "60/82"}), ecuCommands());
}

// A Live Tuner that does not switch: the samples clear the mark again, and a click that asks for
// what was asked for last sends nothing.
TEST_F(LiveTune, AClickThatRepeatsTheLastRequestSendsNothing) {
    tuner->liveRecord = [&] { return Numbered(false, int(clock.nowMs() / 10)); };
    at(100, [&] { ASSERT_TRUE(click(pb::kStream)); });
    at(200, [&] {
        ASSERT_TRUE(click(pb::kFullDiagnostics));
        EXPECT_EQ(Checked, check(pb::kFullDiagnostics));
    });
    at(300, [&] {
        EXPECT_EQ(Unchecked, check(pb::kFullDiagnostics));
        ASSERT_TRUE(click(pb::kFullDiagnostics));
        EXPECT_EQ(Checked, check(pb::kFullDiagnostics));
    });
    run(400);
    EXPECT_EQ(std::vector<std::string>{"60/81"}, ecuCommands());
}

// Adjust TPS: 0x84, the instructions while the stream goes on and the throttle position field
// follows the sensor being turned, then 0x85 once the user presses OK.
TEST_F(LiveTune, AdjustTpsWaitsForOkWhileTheStreamGoesOn) {
    tuner->setLatencyMs(2);
    const std::vector<std::string>& tps = ui.textHistory(ids::kTemplatePlayback, 5027);
    size_t tpsBefore = 0, tpsAfter = 0;
    at(100, [&] { ASSERT_TRUE(click(pb::kStream)); });
    at(3000, [&] {
        ui.answerNext(ui::IDOK, 5000);
        ui.onPrompt = [&](const ui::PromptRecord&) {
            EXPECT_EQ(std::vector<std::string>{"60/84"}, ecuCommands());
            tpsBefore = tps.size();
        };
        ASSERT_TRUE(click(pb::kAdjustTps));
        tpsAfter = tps.size();
    });
    run(8500);
    ASSERT_EQ(1u, ui.prompts().size());
    const ui::PromptRecord& box = ui.prompts()[0];
    EXPECT_EQ("Manual TPS Adjustment", box.title);
    EXPECT_EQ(
        "1) Loosen screws on TPS.\n\n"
        "2) Turn TPS until 'TPS - Throttle Position Sensor (%)' reading is almost zero.\n\n"
        "3) Retighten screws on TPS.\n\n"
        "4) Click 'OK' to reboot ECU and apply changes.",
        box.text);
    EXPECT_EQ(0x40u, box.flags);
    EXPECT_EQ((std::vector<std::string>{"60/84", "60/85"}), ecuCommands());
    // The second command follows the OK, five seconds on; the stream ran in between.
    int64_t begin = -1, end = -1;
    size_t between = 0;
    for (const sim::ReceivedFrame& f : tuner->frames()) {
        if (f.command == 0x60 && f.sub == 0x84) begin = f.atMs;
        if (f.command == 0x60 && f.sub == 0x85) end = f.atMs;
        between += f.command == 0x50 && begin >= 0 && end < 0;
    }
    EXPECT_EQ(box.atMs, begin);
    EXPECT_EQ(box.closedMs, end);
    EXPECT_GE(end - begin, 5000);
    EXPECT_GT(between, 1000u);
    // The reading moved while the box was open, and came to almost zero.
    ASSERT_GT(tpsAfter, tpsBefore + 3);
    EXPECT_LT(std::stod(tps[tpsAfter - 1]), 0.5);
    EXPECT_FALSE(tuner->states().engine().adjustingTps());
}

// What the simulated engine makes of the buttons, as the stream shows it: timing and pulse width
// follow +, Reset Tune takes them back, Shutdown ECU stops the engine.
TEST_F(LiveTune, TheStreamShowsWhatTheButtonsDid) {
    tuner->status().state |= state::kFullDiagnosticsBit;
    at(100, [&] { ASSERT_TRUE(click(pb::kStream)); });
    at(3000, [&] {
        EXPECT_EQ("0.0", text(5023));  // timing advance adjustment
        EXPECT_EQ("0", text(5021));    // injector 1 VE adjustment
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(click(pb::kTimingUp));
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(click(pb::kPw1Up));
    });
    at(3100, [&] {
        EXPECT_EQ("0.4", text(5023));
        EXPECT_EQ("10", text(5021));
        ASSERT_TRUE(click(pb::kResetTune));
    });
    at(3200, [&] {
        EXPECT_EQ("0.0", text(5023));
        EXPECT_EQ("0", text(5021));
        ui.answerNext(ui::IDYES);
        ASSERT_TRUE(click(pb::kShutdownEcu));
    });
    at(6000, [&] {
        EXPECT_EQ("0", text(5025));                            // RPM
        EXPECT_EQ(Unchecked, check(pb::kFirstStatusBox + 2));  // fuel pump
        EXPECT_EQ(CLivePlaybackDataDlg::ModeStreamLive, dlg.controlMode());
    });
    // The rider cranks it again.
    at(14000, [&] { EXPECT_GT(dlg.sample().channelValue[kChannelRpm], 900.0f); });
    run(14100);
}

// One click must not stop the engine: Shutdown ECU asks first, with No as the default, and
// sends its command only on Yes, and only while the stream that offered it still runs.
TEST_F(LiveTune, ShutdownAsksFirst) {
    struct Case {
        const char* name;
        int answer;
        bool linkLostMeanwhile;
        size_t sent;
    };
    const Case cases[] = {
        {"No", ui::IDNO, false, 0}, {"Yes", ui::IDYES, false, 1}, {"Yes, stream lost", ui::IDYES, true, 0}};
    at(100, [&] { ASSERT_TRUE(click(pb::kStream)); });
    int64_t t = 1000;
    std::vector<size_t> sent;
    for (const Case& c : cases) {
        at(t, [&, c] {
            tuner->clearFrames();
            if (c.linkLostMeanwhile) tuner->silence(-1);
            ui.answerNext(c.answer, 3000);
            ASSERT_TRUE(click(pb::kShutdownEcu));
            size_t n = 0;
            for (const sim::ReceivedFrame& f : tuner->frames()) n += f.command == 0x60 && f.sub == 0x58;
            sent.push_back(n);
            tuner->silence(0);
        });
        t += 5000;
    }
    run(t);
    ASSERT_EQ(3u, sent.size());
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(cases[i].sent, sent[i]) << cases[i].name;
    ASSERT_EQ(3u, boxes().size());
    for (const std::string& box : boxes())
        EXPECT_EQ("Shutdown ECU|Shut down the engine now?|292", box);
}
