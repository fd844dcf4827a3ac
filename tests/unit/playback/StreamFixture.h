#pragma once
// The playback window streaming from a simulated Live Tuner, on the headless user interface and
// virtual time, with its settings and log files in a temporary folder. The Live Tuner's records
// come from its engine model, or, for tests that need exact bytes, from a queue the test fills.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/BigEndian.h"
#include "playback/LivePlaybackDataDlg.h"
#include "playback/PlotTable.h"
#include "resources/ControlIds.h"
#include "support/SimFixture.h"
#include "support/TempDir.h"
#include "unit/playback/PlaybackFixture.h"

namespace dornick::test {

struct StreamWorld : LiveTunerWorld {
    TempDir dir;
    // Held by pointer, so that a test can see what the window leaves when it goes.
    std::unique_ptr<CLivePlaybackDataDlg> window = std::make_unique<CLivePlaybackDataDlg>();
    CLivePlaybackDataDlg& dlg = *window;
    std::string logPath = dir.file("live.ltl");

    // Queued records, one per live record request; an empty queue answers bytes that are no
    // record (0xFF), which the window counts as bad samples.
    std::deque<Bytes> queue;
    int requests = 0;
    // The window's mode as each live record request arrives: after the tick before it.
    std::vector<CLivePlaybackDataDlg::ControlMode> modes;

    StreamWorld() { g_decodeFailures = 0; }

    // The Live Tuner answers from the queue instead of its engine.
    void answerFromQueue() {
        tuner->liveRecord = [this] {
            ++requests;
            modes.push_back(dlg.controlMode());
            if (queue.empty()) return Bytes{};
            Bytes r = queue.front();
            queue.pop_front();
            return r;
        };
    }

    ui::HeadlessWindow* w() { return ui.openWindow(ids::kTemplatePlayback); }
    ui::ControlState& control(int id) { return w()->model().at(id); }
    std::string text(int id) { return w()->text(id); }
    bool enabled(int id) { return w()->isEnabled(id); }
    int check(int id) { return w()->check(id); }
    void at(int64_t ms, std::function<void()> action) { ui.at(ms, std::move(action)); }
    bool click(int id) { return ui.click(ids::kTemplatePlayback, id); }
    void startLog(const std::string& path) {
        ui.answerFile(path);
        ASSERT_TRUE(click(ids::playback::kStartLogToFile));
    }
    // Opens the window, runs what was scheduled, and closes it with Escape at `closeAt`.
    int run(int64_t closeAt) {
        ui.at(closeAt, [this] { ui.pressEscape(ids::kTemplatePlayback); });
        return dlg.DoModal();
    }
    // The live tune and full-diagnostics commands the Live Tuner received: "60/71".
    std::vector<std::string> ecuCommands() const {
        std::vector<std::string> out;
        for (const sim::ReceivedFrame& f : tuner->frames()) {
            if (f.command != 0x60) continue;
            char s[8];
            std::snprintf(s, sizeof s, "%02X/%02X", f.command, f.sub);
            out.push_back(s);
        }
        return out;
    }
    size_t liveRequests() const {
        size_t n = 0;
        for (const sim::ReceivedFrame& f : tuner->frames()) n += f.command == 0x50;
        return n;
    }
};

struct StreamFixture : ::testing::Test, StreamWorld {};

// A short or full record with a time stamp of i seconds and i milliseconds and engine speed
// 100 * i: every record of a test is told apart by its bytes.
inline Bytes Numbered(bool full, int i, uint8_t ecuType = 7) {
    return PlaybackRecord(full, uint16_t(i), uint16_t(i % 1000), uint16_t(100 * i), ecuType);
}

}  // namespace dornick::test
