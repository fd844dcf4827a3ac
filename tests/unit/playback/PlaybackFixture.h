#pragma once
// The playback window on the headless user interface and virtual time, with its settings and
// remembered folders in a temporary folder, and log files made to measure.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/BigEndian.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "playback/LivePlaybackDataDlg.h"
#include "playback/PlaybackSettings.h"
#include "resources/ControlIds.h"
#include "support/Prompts.h"
#include "support/TempDir.h"
#include "unit/logdata/LogTestRecords.h"

namespace dornick::test {

namespace pb = ids::playback;
using Bytes = std::vector<unsigned char>;

// A record at time (seconds, milliseconds) with the given engine speed, ECU type and status.
inline Bytes PlaybackRecord(bool full, uint16_t seconds, uint16_t ms, uint16_t rpm = 0,
                            uint8_t ecuType = 7, uint8_t flags = 0) {
    const size_t span = full ? 47 : 26;
    return dornick::testing::MakeRecord(
        full,
        {{3, {ecuType}},
         {6, {flags}},
         {7, {uint8_t(rpm >> 8), uint8_t(rpm)}},
         {span + 4, {uint8_t(seconds >> 8), uint8_t(seconds), uint8_t(ms >> 8), uint8_t(ms)}}});
}

// A .ltl file image of logs of short records on 528-byte pages; record i of every log is at
// i seconds and i milliseconds (plus `firstSecond` seconds) with engine speed 100 * i.
inline Bytes LogFile(const std::vector<int>& recordsPerLog, uint16_t firstSecond = 0) {
    std::vector<Bytes> pages;
    uint16_t sequence = 0;
    for (size_t log = 0; log < recordsPerLog.size(); ++log) {
        const int count = recordsPerLog[log];
        for (int first = 0; first < count || (count == 0 && first == 0); first += 15) {
            std::vector<Bytes> records;
            for (int i = first; i < std::min(count, first + 15); ++i)
                records.push_back(PlaybackRecord(false, uint16_t(firstSecond + i),
                                                 uint16_t(i % 1000), uint16_t(100 * i)));
            const bool last = first + 15 >= count;
            pages.push_back(dornick::testing::MakePage(
                528, records,
                {uint16_t(log), uint16_t(34 * records.size()), 34, uint16_t(records.size()),
                 uint16_t(last ? 0xFFFF : 0), sequence++}));
        }
    }
    return dornick::testing::MakeFile(528, pages);
}

inline std::string AsText(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

struct PlaybackFixture : ::testing::Test {
    TempDir dir;
    VirtualClock clock;
    ui::HeadlessUi ui{clock};
    CLivePlaybackDataDlg dlg;
    int result = -2;

    std::string settingsPath() const { return dir.store() + "/settings.bak"; }
    void writeSettings(const PlaybackSettings& s) const {
        dir.file("data/Quorvane/settings.bak", AsText(EncodeSettings(s)));
    }
    std::string writeLog(const std::string& name, const Bytes& bytes) const {
        return dir.file(name, AsText(bytes));
    }

    ui::HeadlessWindow* w() { return ui.openWindow(ids::kTemplatePlayback); }
    ui::ControlState& control(int id) { return w()->model().at(id); }
    std::string text(int id) { return w()->text(id); }
    // Something the user does at a virtual time (ms after the window opened at 0).
    void at(int64_t ms, std::function<void()> action) { ui.at(ms, std::move(action)); }
    bool click(int id) { return ui.click(ids::kTemplatePlayback, id); }
    void choose(int comboId, int index) {
        w()->setCurSel(comboId, index);
        dlg.handleSelChange(comboId);
    }
    void scroll(int code, int thumb = 0) { dlg.handleScroll(pb::kPosition, code, thumb); }
    // Opens the window, runs what was scheduled, and closes it with Escape at `closeAt`.
    int run(int64_t closeAt = 1000) {
        ui.at(closeAt, [this] { ui.pressEscape(ids::kTemplatePlayback); });
        result = dlg.DoModal();
        return result;
    }
    // Loads a log file through "Playback Log from File".
    void load(const std::string& path) {
        ui.answerFile(path);
        ASSERT_TRUE(click(pb::kPlaybackFromFile));
    }
    ui::Picture chartPicture() { return ui::CopyPicture(dlg.chart().Picture()); }
    std::vector<std::string> boxes() const { return MessageBoxes(ui); }
};

}  // namespace dornick::test
