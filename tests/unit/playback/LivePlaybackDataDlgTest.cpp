// The playback window as a user meets it: a fresh start, loading a log, playing it, the
// position scroll bar, the chart's squares and scale, the settings file, and the window size.
#include <algorithm>
#include <filesystem>
#include <map>

#include "PlaybackFixture.h"
#include "api/Operations.h"
#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"

using namespace dornick;
using namespace dornick::test;
using ui::Checked;
using ui::Unchecked;

namespace {

constexpr uint32_t kGreySquare = 0xDCDCDC;

PlaybackSettings Plots(std::initializer_list<PlotSlot> slots, int scalePlot = 0) {
    PlaybackSettings s;
    s.scale = {735, 2239, 0, 500};
    int k = 1;
    for (const PlotSlot& slot : slots) s.plots.plot(k++) = slot;
    s.plots.scalePlot = scalePlot;
    return s;
}

}  // namespace

using Playback = PlaybackFixture;

TEST_F(Playback, FreshStartShowsTheDefaultsAndWritesTheSettings) {
    at(200, [&] {
        EXPECT_EQ("7.35", text(pb::kAnalog1Zero));
        EXPECT_EQ("22.39", text(pb::kAnalog1Five));
        EXPECT_EQ("0.00", text(pb::kAnalog2Zero));
        EXPECT_EQ("5.00", text(pb::kAnalog2Five));
        for (int id = pb::kFirstScaleLabel; id <= pb::kLastScaleLabel; ++id)
            EXPECT_EQ("", text(id)) << id;
        for (int id = pb::kFirstSquare; id <= pb::kLastSquare; ++id)
            EXPECT_EQ(kGreySquare, control(id).colour) << id;
        EXPECT_EQ(kGreySquare, control(pb::kColourBar).colour);
        EXPECT_EQ("ECU Type: Unavailable", text(pb::kEcuTypeLine));
        EXPECT_EQ("ECU Firmware Version: Unavailable", text(pb::kEcuFirmwareLine));
        EXPECT_EQ("0", text(pb::kFirstChannelField));
        EXPECT_EQ("0.000", text(pb::kSampleTime));
        EXPECT_EQ("Log Playback:", text(pb::kPlaybackCaption));
        EXPECT_EQ("Live Remote Tune:", text(pb::kTuneCaption));
        EXPECT_EQ("0", text(pb::PlotMinText(1)));
        EXPECT_EQ(CLivePlaybackDataDlg::ModeIdle, dlg.controlMode());
        for (int id : {pb::kPlay, pb::kStop, pb::kPosition, pb::kRate, pb::kSelectLog,
                       pb::kStartLogToFile, pb::kFullDiagnostics, pb::kPw1Up, pb::kTimingUp})
            EXPECT_FALSE(w()->isEnabled(id)) << id;
        for (int id : {pb::kStream, pb::kPlaybackFromFile, pb::kConfigureGraph, pb::kAnalog1Zero})
            EXPECT_TRUE(w()->isEnabled(id)) << id;
        EXPECT_EQ(Checked, control(pb::kStopLogToFile).check);
        EXPECT_EQ(1280, w()->minWidth());
        EXPECT_EQ(750, w()->minHeight());
        EXPECT_EQ(1920, w()->maxWidth());
        // Enter does not close a window that has no OK button.
        ui.pressEnter(ids::kTemplatePlayback);
        EXPECT_NE(nullptr, w());
    });
    EXPECT_EQ(ui::IDCANCEL, run());
    Bytes expected = {0x00, 0x00, 0x02, 0xDF, 0x00, 0x00, 0x08, 0xBF,
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xF4};
    expected.resize(92, 0x00);
    EXPECT_EQ(expected, TempDir::read(settingsPath()));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Playback, LoadingSelectsTheRateAndTheFirstLog) {
    const std::string path = writeLog("logs/ride.ltl", LogFile({20, 7, 3}, 65));
    at(100, [&] { load(path); });
    at(200, [&] {
        EXPECT_EQ(CLivePlaybackDataDlg::ModePlayback, dlg.controlMode());
        EXPECT_EQ((std::vector<std::string>{"1 ms", "10 ms", "100 ms", "250 ms", "500 ms", "1 sec",
                                            "2 sec", "5 sec"}),
                  control(pb::kRate).items);
        EXPECT_EQ(2, control(pb::kRate).curSel);
        EXPECT_EQ(100, dlg.playbackPeriod());
        EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), control(pb::kSelectLog).items);
        EXPECT_EQ(0, control(pb::kSelectLog).curSel);
        EXPECT_EQ(0, w()->pos(pb::kPosition));
        // The first record of log 1 is at 65 s and 0 ms, its last at 84 s and 19 ms.
        EXPECT_EQ("65.000 sec", text(pb::kStartTime));
        EXPECT_EQ("84.019 sec", text(pb::kEndTime));
        EXPECT_EQ("65.000", text(pb::kSampleTime));
        EXPECT_EQ(Checked, control(pb::kPlaybackFromFile).check);
        EXPECT_TRUE(w()->isEnabled(pb::kPlay));
        EXPECT_FALSE(w()->isEnabled(pb::kStop));
        EXPECT_EQ("ride", dlg.logTitle());
        choose(pb::kSelectLog, 1);
        EXPECT_EQ("65.000 sec", text(pb::kStartTime));
        EXPECT_EQ("71.006 sec", text(pb::kEndTime));
    });
    // The folder is remembered for the next file dialog.
    at(300, [&] { load(path); });
    run();
    ASSERT_EQ(2u, ui.prompts().size());
    const ui::FileDialogRequest& first = ui.prompts()[0].file;
    EXPECT_FALSE(first.save);
    EXPECT_EQ("Live Tuner Log files (*.ltl)|*.ltl|All Files (*.*)|*.*||", first.filter);
    EXPECT_EQ(".ltl", first.defaultExtension);
    EXPECT_EQ(".ltl", first.initialName);
    EXPECT_EQ(dir.path() + "/logs/", ui.prompts()[1].file.initialFolder);
}

TEST_F(Playback, StartTimeShowsMillisecondsOfTheFirstRecord) {
    std::vector<Bytes> records = {PlaybackRecord(false, 65, 7), PlaybackRecord(false, 66, 8)};
    const Bytes file = dornick::testing::MakeFile(
        528, {dornick::testing::MakePage(528, records, {0, 68, 34, 2, 0xFFFF, 0})});
    at(100, [&] { load(writeLog("a.ltl", file)); });
    at(200, [&] { EXPECT_EQ("65.007 sec", text(pb::kStartTime)); });
    run();
}

// A log of 5 records plays positions 0 to 4 at the chosen period, then stops and shows
// record 0 again.
TEST_F(Playback, FiveRecordsPlayAndRewind) {
    at(100, [&] { load(writeLog("five.ltl", LogFile({5}))); });
    at(200, [&] { ASSERT_TRUE(click(pb::kPlay)); });
    at(210, [&] {
        EXPECT_FALSE(w()->isEnabled(pb::kPlay));
        EXPECT_TRUE(w()->isEnabled(pb::kStop));
    });
    at(900, [&] {
        EXPECT_TRUE(w()->isEnabled(pb::kPlay));
        EXPECT_FALSE(w()->isEnabled(pb::kStop));
        EXPECT_EQ(0, w()->pos(pb::kPosition));
        EXPECT_EQ("0.000", text(pb::kSampleTime));
    });
    run();
    const std::vector<std::string>& shown = ui.textHistory(ids::kTemplatePlayback, pb::kSampleTime);
    ASSERT_GE(shown.size(), 6u);
    EXPECT_EQ((std::vector<std::string>{"0.000", "1.001", "2.002", "3.003", "4.004", "0.000"}),
              std::vector<std::string>(shown.end() - 6, shown.end()));
    std::vector<int64_t> ticks;
    for (const ui::TimerStart& t : ui.timerStarts())
        if (t.timerId == CLivePlaybackDataDlg::TimerPlayback) ticks.push_back(t.periodMs);
    EXPECT_EQ((std::vector<int64_t>{1, 100, 100, 100, 100}), ticks);
}

// More than 32767 records: every second record, in 20000 steps.
TEST_F(Playback, LongLogsPlayEverySecondRecord) {
    at(100, [&] { load(writeLog("long.ltl", LogFile({40000}))); });
    at(200, [&] {
        EXPECT_EQ(1, dlg.sampleShift());
        int minimum = -1, maximum = 0, page = 0;
        w()->range(pb::kPosition, minimum, maximum, page);
        EXPECT_EQ(0, minimum);
        EXPECT_EQ(19999 + 2000, maximum);
        EXPECT_EQ(2000, page);
        ASSERT_TRUE(click(pb::kPlay));
    });
    at(550, [&] { ASSERT_TRUE(click(pb::kStop)); });
    // The thumb reaches one step past the last: no record there, the display stays.
    at(600, [&] {
        scroll(ui::SB_RIGHT);
        EXPECT_EQ(20000, w()->pos(pb::kPosition));
        scroll(ui::SB_LINELEFT);
        const std::string last = SampleTimeText(39998, 998);  // record 39998
        EXPECT_EQ(last, text(pb::kSampleTime));
        scroll(ui::SB_LINERIGHT);
        EXPECT_EQ(last, text(pb::kSampleTime));
    });
    run();
    const std::vector<std::string>& shown = ui.textHistory(ids::kTemplatePlayback, pb::kSampleTime);
    const std::vector<std::string> firstTicks = {"0.000", "2.002", "4.004", "6.006"};
    EXPECT_NE(std::search(shown.begin(), shown.end(), firstTicks.begin(), firstTicks.end()),
              shown.end());
}

// The thumb reaches one step past the last record; what lies there belongs to the next log
// and is not shown as this one's.
TEST_F(Playback, NoRecordPastTheEndOfALog) {
    // Log 1 fills exactly one page; log 2's first record follows at once.
    at(100, [&] { load(writeLog("two.ltl", LogFile({15, 5}, 100))); });
    at(200, [&] {
        scroll(ui::SB_RIGHT);
        EXPECT_EQ(15, w()->pos(pb::kPosition));
        EXPECT_EQ("114.014", text(pb::kSampleTime));
        scroll(ui::SB_THUMBTRACK, 15);
        EXPECT_EQ("114.014", text(pb::kSampleTime));
        EXPECT_EQ(-1, dlg.SampleOffset(15));
        EXPECT_EQ(14 * 34, dlg.SampleOffset(14));
    });
    run();
}

// The sample log and logs as the log maker writes them (small pages, short and full records
// in turn, an empty page closing a full one) play every log to its last record.
TEST_F(Playback, SampleAndMadeLogsPlayToTheirEnds) {
    sim::EngineModel engine(5);
    sim::LogImageBuilder made(264, sim::LogImageBuilder::EndStyle::EmptyEndPage);
    for (int log = 0; log < 3; ++log) {
        made.beginLog(log % 2 ? 55 : 34);
        for (int r = 0; r < (log == 1 ? 36 : 120); ++r) {  // 36 full records fill 9 pages
            engine.step(100);
            made.addRecord(engine.record(log % 2 == 1));
        }
        made.endLog();
    }
    const char* data = std::getenv("DORNICK_TEST_DATA");
    ASSERT_NE(nullptr, data);
    const std::string files[] = {std::string(data) + "/sample.ltl",
                                 writeLog("made.ltl", made.fileBytes())};
    int64_t t = 100;
    for (const std::string& file : files) {
        at(t, [&, file] {
            load(file);
            choose(pb::kRate, 0);
        });
        t += 100;
        for (int log = 0; log < 3; ++log) {
            at(t, [&, log] {
                choose(pb::kSelectLog, log);
                ASSERT_TRUE(click(pb::kPlay));
            });
            at(t + 900, [&, file, log] {
                SCOPED_TRACE(file + " log " + std::to_string(log + 1));
                EXPECT_TRUE(w()->isEnabled(pb::kPlay));  // played to its end
                const LogDirectory& logs = dlg.logDirectory();
                const int32_t lastRecord = logs.entries[size_t(log)].recordCount - 1;
                DecodedSample last;
                uint8_t type = 0;
                ASSERT_TRUE(DecodeLogRecord(dlg.logData(), RecordOffset(logs, log, lastRecord),
                                            AnalogCalibration{}, last, type));
                const auto& shown = ui.textHistory(ids::kTemplatePlayback, pb::kSampleTime);
                ASSERT_GE(shown.size(), 2u);
                // The last record shown, then the rewind to the first.
                EXPECT_EQ(last.sampleTimeText.str(), shown[shown.size() - 2]);
            });
            t += 1000;
        }
    }
    run(t + 100);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Playback, RejectedOrCancelledFilesLeaveTheWindowIdle) {
    at(100, [&] { load(dir.file("bad.ltl", "\x01\x07 not a log")); });
    at(200, [&] {
        EXPECT_EQ(CLivePlaybackDataDlg::ModeIdle, dlg.controlMode());
        EXPECT_FALSE(w()->isEnabled(pb::kPlay));
        ui.answerFile(std::nullopt);
        ASSERT_TRUE(click(pb::kPlaybackFromFile));
        EXPECT_EQ(CLivePlaybackDataDlg::ModeIdle, dlg.controlMode());
        EXPECT_EQ(Unchecked, control(pb::kPlaybackFromFile).check);
    });
    run();
    EXPECT_EQ(
        (std::vector<std::string>{"Unable to Load File ...|Log File Corrupt or Invalid Type.|16"}),
        boxes());
}

// Dragging the thumb shows the record under it but leaves the chart; releasing it charts the
// samples up to the thumb, with no data before the log's start.
TEST_F(Playback, DraggingShowsValuesReleasingRedrawsTheChart) {
    writeSettings(Plots({PlotSlot{0, kChannelRpm, 0, 12000}}));
    at(100, [&] { load(writeLog("drag.ltl", LogFile({300}))); });
    at(200, [&] {
        const ui::Picture before = chartPicture();
        scroll(ui::SB_THUMBTRACK, 40);
        EXPECT_EQ("40.040", text(pb::kSampleTime));
        EXPECT_EQ("4000", text(5025));
        EXPECT_EQ(before.pixels, chartPicture().pixels);

        scroll(ui::SB_THUMBPOSITION, 40);
        scroll(ui::SB_ENDSCROLL);
        EXPECT_EQ(40, w()->pos(pb::kPosition));
        const ui::Picture p = chartPicture();
        const int right = p.width;
        ASSERT_GT(right, 200);
        // The last segment runs from record 39 (3900 rpm) towards record 40, and nothing is
        // left of where record 0 came in from the top.
        const int32_t row39 = COscilloscopeCtrl::RowOf(390000, 0, 12000, p.height);
        EXPECT_EQ(ChartArgb(0xFFFFFF), p.at(right - 14, row39));
        const int firstTrace = right - 11 - 3 * 40;
        EXPECT_EQ(ChartArgb(0xFFFFFF), p.at(firstTrace, 0));
        for (int x = 0; x < firstTrace; ++x)
            for (int y = 0; y < p.height; ++y)
                ASSERT_NE(ChartArgb(0xFFFFFF), p.at(x, y)) << x << "," << y;
    });
    run();
}

TEST_F(Playback, ANewRateTakesEffectAtTheNextTick) {
    at(100, [&] { load(writeLog("rate.ltl", LogFile({100}))); });
    at(200, [&] { ASSERT_TRUE(click(pb::kPlay)); });
    at(450, [&] {
        choose(pb::kRate, 7);  // "5 sec"
        EXPECT_EQ(100u, w()->timerPeriod(CLivePlaybackDataDlg::TimerPlayback));
    });
    at(12000, [&] { ASSERT_TRUE(click(pb::kStop)); });
    run(13000);
    std::vector<std::pair<int64_t, unsigned>> ticks;
    for (const ui::TimerStart& t : ui.timerStarts())
        if (t.timerId == CLivePlaybackDataDlg::TimerPlayback) ticks.push_back({t.atMs, t.periodMs});
    EXPECT_EQ((std::vector<std::pair<int64_t, unsigned>>{{200, 1},
                                                         {201, 100},
                                                         {301, 100},
                                                         {401, 100},
                                                         {501, 5000},
                                                         {5501, 5000},
                                                         {10501, 5000}}),
              ticks);
}

TEST_F(Playback, ScaleLabelsSquaresAndBarFollowThePlots) {
    // Plot 2 labels the scale; plots 3 and 5 share a channel; plot 1 has none.
    writeSettings(Plots({PlotSlot{0, 0, 0, 0}, PlotSlot{0, kChannelThrottlePosition, 0, 100},
                         PlotSlot{0, kChannelRpm, 0, 12000}, PlotSlot{0, 0, 0, 0},
                         PlotSlot{0, kChannelRpm, 0, 9000}},
                        2));
    at(200, [&] {
        const char* labels[] = {"100.0", "90.0", "80.0", "70.0", "60.0", "50.0",
                                "40.0",  "30.0", "20.0", "10.0", "0.0"};
        for (int i = 0; i < 11; ++i) EXPECT_EQ(labels[i], text(pb::kFirstScaleLabel + i)) << i;
        EXPECT_EQ(PlotColour(2), control(pb::kColourBar).colour);
        EXPECT_EQ(kGreySquare, control(pb::PlotMinSquare(1)).colour);
        EXPECT_EQ(kGreySquare, control(pb::PlotMaxSquare(1)).colour);
        EXPECT_EQ(PlotColour(2), control(9027).colour);  // throttle position
        EXPECT_EQ(PlotColour(3), control(pb::PlotMinSquare(3)).colour);
        EXPECT_EQ(PlotColour(5), control(pb::PlotMaxSquare(5)).colour);
        EXPECT_EQ(PlotColour(5), control(9025).colour);  // RPM: the later plot's colour
        EXPECT_EQ(kGreySquare, control(9042).colour);
        EXPECT_EQ("12000", text(pb::PlotMaxText(3)));
        EXPECT_EQ("9000", text(pb::PlotMaxText(5)));
        EXPECT_EQ("0", text(pb::PlotMinText(5)));
    });
    run();
}

// A value above the band's maximum is drawn at the top; a plot without a source draws nothing.
TEST_F(Playback, ValuesBeyondTheLimitsDrawAtTheLimit) {
    writeSettings(Plots({PlotSlot{0, kChannelRpm, 0, 100}, PlotSlot{0, 0, 0, 0}}));
    at(200, [&] {
        const Bytes record = PlaybackRecord(true, 1, 0, 5000);
        uint8_t type = 0;
        ASSERT_TRUE(dlg.ShowRecord(record.data(), record.size(), 0, type, true));
        const ui::Picture p = chartPicture();
        for (int x = p.width - 14; x <= p.width - 12; ++x)
            EXPECT_EQ(ChartArgb(0xFFFFFF), p.at(x, 0)) << x;
        // Plot 2's colour appears nowhere.
        for (uint32_t pixel : p.pixels) ASSERT_NE(ChartArgb(PlotColour(2)), pixel);
        // A record that does not decode changes nothing.
        Bytes broken = record;
        broken[10] ^= 1;
        EXPECT_FALSE(dlg.ShowRecord(broken.data(), broken.size(), 0, type, true));
        EXPECT_EQ(p.pixels, chartPicture().pixels);
    });
    run();
}

// A band whose minimum lies above its maximum holds every value at its maximum.
TEST_F(Playback, ABandWithItsMinimumAboveItsMaximumHoldsTheMaximum) {
    writeSettings(Plots({PlotSlot{0, kChannelRpm, 100, 50}}));
    at(200, [&] {
        for (uint16_t rpm : {20, 75, 200}) {
            const Bytes record = PlaybackRecord(true, 1, 0, rpm);
            uint8_t type = 0;
            ASSERT_TRUE(dlg.ShowRecord(record.data(), record.size(), 0, type, true));
            EXPECT_EQ(5000, dlg.chart().Band(0).sample) << rpm;
        }
    });
    run();
}

// A scaling typed as "nan" makes the analog value no number: the chart takes it as no data.
TEST_F(Playback, AnalogValueThatIsNoNumberIsNoData) {
    writeSettings(Plots({PlotSlot{0, kChannelAnalog1, 0, 10}}));
    at(200, [&] {
        w()->setText(pb::kAnalog1Five, "nan");
        const Bytes r = PlaybackRecord(false, 0, 0);
        uint8_t type = 0;
        ASSERT_TRUE(dlg.ShowRecord(r.data(), r.size(), 0, type, true));
        EXPECT_EQ(kNoDataSample, dlg.chart().Band(0).sample);
    });
    run();
}

TEST_F(Playback, RecordKindAndStatusBoxes) {
    struct Case {
        bool full;
        uint8_t ecuType, flags;
        int fullDiagnostics;
        std::vector<int> checked;  // status boxes 7038.. by index
    };
    const Case cases[] = {
        {false, 7, 0x00, Unchecked, {}},
        {true, 7, 0xFF, Checked, {0, 1, 2, 3, 4, 5, 6, 7}},
        {true, 3, 0x70, Checked, {5}},  // reports the speed limiter only
        {false, 6, 0x70, Unchecked, {5, 6}},
        {false, 12, 0x9F, Unchecked, {0, 1, 2, 3, 7}},  // an ignition unit: no ISC
        {true, 18, 0x10, Checked, {}},                  // unknown type
    };
    at(200, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.ecuType) + "/" + std::to_string(c.flags));
            const Bytes r = PlaybackRecord(c.full, 0, 0, 0, c.ecuType, c.flags);
            uint8_t type = 0;
            ASSERT_TRUE(dlg.ShowRecord(r.data(), r.size(), 0, type, false));
            EXPECT_EQ(c.fullDiagnostics, control(pb::kFullDiagnostics).check);
            for (int i = 0; i < 8; ++i) {
                const bool on = std::find(c.checked.begin(), c.checked.end(), i) != c.checked.end();
                EXPECT_EQ(on ? Checked : Unchecked, control(pb::kFirstStatusBox + i).check) << i;
            }
        }
    });
    run();
}

TEST_F(Playback, TypedScalingIsKeptAsStored) {
    at(200, [&] {
        w()->setText(pb::kAnalog1Zero, "2.3");
        dlg.handleEditChange(pb::kAnalog1Zero);
    });
    run();
    Bytes stored = TempDir::read(settingsPath());
    ASSERT_EQ(92u, stored.size());
    EXPECT_EQ(229u, ReadBe32(stored.data()));

    CLivePlaybackDataDlg again;
    ui.at(clock.nowMs() + 200, [&] {
        EXPECT_EQ("2.29", ui.openWindow(ids::kTemplatePlayback)->text(pb::kAnalog1Zero));
        ui.pressEscape(ids::kTemplatePlayback);
    });
    again.DoModal();
}

TEST_F(Playback, SettingsFilesOfAnotherLengthAreReplaced) {
    for (size_t size : {size_t{91}, size_t{93}}) {
        SCOPED_TRACE(size);
        dir.file("data/Quorvane/settings.bak", std::string(size, '\x11'));
        CLivePlaybackDataDlg one;
        ui.at(clock.nowMs() + 100, [&] { ui.pressEscape(ids::kTemplatePlayback); });
        one.DoModal();
        const Bytes stored = TempDir::read(settingsPath());
        ASSERT_EQ(92u, stored.size());
        EXPECT_EQ(735u, ReadBe32(stored.data()));
        EXPECT_EQ(0u, ReadBe32(stored.data() + 16));
    }
}

// Out-of-range sources in a file are no source: squares stay grey, nothing is charted.
TEST_F(Playback, StoredSourcesOutsideTheChannelsAreNone) {
    PlaybackSettings s = Plots({PlotSlot{0, 0, 0, 100}});
    Bytes bytes = EncodeSettings(s);
    WriteBe32(bytes.data() + 16, 99);  // plot 1's source
    WriteBe32(bytes.data() + 88, 9);   // the scale plot
    dir.file("data/Quorvane/settings.bak", AsText(bytes));
    at(200, [&] {
        EXPECT_EQ(kGreySquare, control(pb::PlotMinSquare(1)).colour);
        EXPECT_EQ(kGreySquare, control(pb::kColourBar).colour);
        EXPECT_EQ("", text(pb::kFirstScaleLabel));
        EXPECT_EQ("100", text(pb::PlotMaxText(1)));
        const Bytes r = PlaybackRecord(false, 0, 0, 3000);
        uint8_t type = 0;
        const ui::Picture before = chartPicture();
        ASSERT_TRUE(dlg.ShowRecord(r.data(), r.size(), 0, type, true));
        EXPECT_EQ(before.pixels, chartPicture().pixels);
    });
    run();
}

TEST_F(Playback, SettingsThatCannotBeWrittenCloseTheWindow) {
    // A folder where the file should be: it can be neither read nor replaced.
    std::filesystem::create_directories(settingsPath() + "/in-the-way");
    EXPECT_EQ(0, run());
    EXPECT_EQ((std::vector<std::string>{"Write error|Failed to save settings.|16"}), boxes());
}

// The window's own scrolling: a range up to the full width, steps of a fifth and a half of
// it, the content moving with the offset, and back to the start when maximised.
TEST_F(Playback, WindowScrollsItsContent) {
    auto offsetOf = [&] { return 900 - control(pb::kChartPlaceholder).place.left; };
    auto bar = [&] { return control(ui::kWindowScrollBar); };
    at(100, [&] {
        w()->resize(ui::SIZE_RESTORED, 1000, 600);  // held at the minimum size
        EXPECT_EQ(1280, w()->clientSize().width);
        EXPECT_EQ(750, w()->clientSize().height);
        EXPECT_EQ(640, bar().rangeMax);
        EXPECT_EQ(64, bar().page);
        struct Step {
            int code, thumb, offset;
        };
        const Step steps[] = {
            {ui::SB_LINERIGHT, 0, 128},       {ui::SB_PAGERIGHT, 0, 448},
            {ui::SB_LINERIGHT, 0, 576},       {ui::SB_LINERIGHT, 0, 640},
            {ui::SB_LINERIGHT, 0, 640},       {ui::SB_LINELEFT, 0, 512},
            {ui::SB_THUMBPOSITION, 100, 100}, {ui::SB_PAGELEFT, 0, 0},
            {ui::SB_LINELEFT, 0, 0},          {ui::SB_THUMBTRACK, 300, 0},
        };
        for (const Step& s : steps) {
            dlg.handleScroll(ui::kWindowScrollBar, s.code, s.thumb);
            EXPECT_EQ(s.offset, dlg.scrollOffset()) << s.code;
            EXPECT_EQ(s.offset, offsetOf()) << s.code;
        }
        dlg.handleScroll(ui::kWindowScrollBar, ui::SB_THUMBPOSITION, 600);
        // Wider: the range shrinks and the content follows.
        w()->resize(ui::SIZE_RESTORED, 1850, 750);
        EXPECT_EQ(70, bar().rangeMax);
        EXPECT_EQ(70, dlg.scrollOffset());
        EXPECT_EQ(70, offsetOf());
        w()->resize(ui::SIZE_RESTORED, 1901, 750);
        EXPECT_EQ(0, bar().rangeMax);
        EXPECT_EQ(0, dlg.scrollOffset());
        w()->resize(ui::SIZE_RESTORED, 2400, 750);  // held at the maximum width
        EXPECT_EQ(1920, w()->clientSize().width);
    });
    at(300, [&] {
        // The relayout made the chart at its placeholder, which took the width the window has
        // beyond the layout's (1920 against 1893 pixels): 27 more columns than 973.
        EXPECT_EQ(1000, dlg.chart().clientRect().right);
        w()->resize(ui::SIZE_RESTORED, 1280, 750);
        dlg.handleScroll(ui::kWindowScrollBar, ui::SB_THUMBPOSITION, 300);
        w()->resize(ui::SIZE_MAXIMIZED, 1280, 750);
        EXPECT_EQ(0, dlg.scrollOffset());
        EXPECT_EQ(0, offsetOf());
        EXPECT_EQ(1280 - 901, dlg.chart().clientRect().right);
    });
    run();
}

// A window taller or wider than the layout gives the chart the difference: the placeholder and
// the chart made at it grow, the scale labels spread down the new height, the row of minimums
// stays under the chart and the plot limits keep their share of its width. The chart's own
// rules follow: clearing blanks all of it, and new columns enter at its right edge.
TEST_F(Playback, TheChartTakesTheRoomTheWindowHas) {
    std::map<int, ui::Rect> laid;
    auto moved = [&](int id) {
        const ui::Rect r = control(id).place;
        return std::pair<int, int>{r.left - laid[id].left, r.top - laid[id].top};
    };
    at(100, [&] {
        // Just wide enough not to scroll: the content is as wide as the window.
        w()->resize(ui::SIZE_RESTORED, 1901, 750);
        for (int id : {pb::kChartPlaceholder, pb::kColourBar, pb::kFirstScaleLabel,
                       pb::kFirstScaleLabel + 5, pb::kLastScaleLabel, pb::kMinLabel,
                       pb::PlotMaxSquare(6), pb::PlotMinText(6), pb::kConfigureGraph})
            laid[id] = control(id).place;
        w()->resize(ui::SIZE_RESTORED, 1910, 1000);
        const ui::Rect chart = control(pb::kChartPlaceholder).place;
        EXPECT_EQ(laid[pb::kChartPlaceholder].width() + 9, chart.width());
        EXPECT_EQ(laid[pb::kChartPlaceholder].height() + 250, chart.height());
        EXPECT_EQ(laid[pb::kColourBar].height() + 250, control(pb::kColourBar).place.height());
        EXPECT_EQ((std::pair<int, int>{0, 0}), moved(pb::kFirstScaleLabel));
        EXPECT_EQ((std::pair<int, int>{0, 125}), moved(pb::kFirstScaleLabel + 5));
        EXPECT_EQ((std::pair<int, int>{0, 250}), moved(pb::kLastScaleLabel));
        EXPECT_EQ((std::pair<int, int>{0, 250}), moved(pb::kMinLabel));
        EXPECT_EQ((std::pair<int, int>{0, 0}), moved(pb::kConfigureGraph));
        // Plot 6's limits keep their place along the chart.
        const ui::Rect before = laid[pb::kChartPlaceholder];
        const double share = double(laid[pb::PlotMaxSquare(6)].left - before.left) / before.width();
        const int along = control(pb::PlotMaxSquare(6)).place.left - chart.left;
        EXPECT_NEAR(share, double(along) / chart.width(), 1.0 / before.width());
        EXPECT_EQ(moved(pb::PlotMaxSquare(6)).first, moved(pb::PlotMinText(6)).first);
        EXPECT_EQ(250, moved(pb::PlotMinText(6)).second);
        EXPECT_LT(chart.bottom, control(pb::kMinLabel).place.top);
    });
    at(300, [&] {
        const ui::Rect chart = control(pb::kChartPlaceholder).place;
        EXPECT_EQ(chart, dlg.chart().windowRect());
        EXPECT_EQ(chart.width() - 2, dlg.chart().clientRect().right);
        EXPECT_EQ(chart.height() - 2, dlg.chart().clientRect().bottom);
        // A grid line every 25 rows all the way down, thick at every other one.
        const ui::Picture p = chartPicture();
        ASSERT_EQ(chart.height() - 2, p.height);
        const uint32_t grid = ChartArgb(COscilloscopeCtrl::kGrid);
        EXPECT_EQ(grid, p.at(p.width / 2, 625));
        EXPECT_EQ(grid, p.at(p.width / 2, 651));
        EXPECT_NE(grid, p.at(p.width / 2, 626));
        // Smaller again: back where it was.
        w()->resize(ui::SIZE_RESTORED, 1901, 750);
        EXPECT_EQ(laid[pb::kChartPlaceholder], control(pb::kChartPlaceholder).place);
        EXPECT_EQ(laid[pb::kLastScaleLabel], control(pb::kLastScaleLabel).place);
    });
    run();
}

TEST_F(Playback, RunsThroughTheEntryPoint) {
    ui.at(100, [&] { ui.pressEscape(ids::kTemplatePlayback); });
    EXPECT_EQ(1, api::LivePlaybackData());
    EXPECT_EQ(std::vector<int>{ids::kTemplatePlayback}, ui.dialogsRun());
}
