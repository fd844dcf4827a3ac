/*
 * Drives api::WriteMapToLiveTuner against a simulated Live Tuner, clock and UI, and checks the
 * boxes shown, the frames the tuner receives and the bytes left in its blocks. The map and name
 * blocks are found through the tuner's status. Faults are set on the simulated tuner before each
 * write, and keys are pressed by callbacks scheduled on the simulated clock.
 */
#include <gtest/gtest.h>

#include "api/Operations.h"
#include "map/ProgramMapLiveTunerDlg.h"
#include "resources/ControlIds.h"
#include "support/SimFixture.h"

using namespace dornick;

namespace {

// Bytes 3, 10, 17 and so on, wrapping at 256; since 7 is odd, the pattern repeats only every 256
// bytes.
CByteArray pattern(size_t n) {
    CByteArray d(n);
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(i * 7 + 3);
    return d;
}

// Box records as boxes() returns them: title, message and a number, joined by bars.
const std::string kTooLarge = "Error|Map file is too large for live tuner, aborting...|16";
const std::string kEmpty = "Error|No data to write to live tuner, aborting...|16";
const std::string kSuccess = "Success|ECU map file successfully copied.|64";

struct MapToLiveTuner : test::LiveTunerFixture {
    using LiveTunerFixture::LiveTunerFixture;
    // The mask 0xF9 ignores bits 1 and 2, so commands 0x10, 0x12, 0x14 and 0x16 all count. The sub
    // byte picks the area: 0x10 for map data and 0x20 for the name in these tests.
    std::vector<sim::ReceivedFrame> framesWithArea(uint8_t area) const {
        std::vector<sim::ReceivedFrame> out;
        for (const auto& f : tuner->frames())
            if ((f.command & 0xF9) == 0x10 && f.sub == area) out.push_back(f);
        return out;
    }
};

// With 256-byte blocks a 500-byte map spans several data blocks, so the timer's re-arms between
// blocks can be seen.
struct SmallBlocks : MapToLiveTuner {
    static sim::LiveTunerGeometry geometry() {
        sim::LiveTunerGeometry g;
        g.blockSize = 256;
        g.blockCount = 1024;
        return g;
    }
    SmallBlocks() : MapToLiveTuner(geometry()) {}
};

}  // namespace

TEST_F(MapToLiveTuner, WritesMapAndNameThenReportsSuccess) {
    CByteArray map = pattern(2048);
    const CByteArray original = map;
    // By the time the outcome is shown the port is free for another program.
    bool portFreeAtBox = false;
    // The hook runs while the outcome box is up; opening the tuner succeeds there only if the
    // write has already released its port.
    ui.onPrompt = [&](const ui::PromptRecord&) { portFreeAtBox = tuner->open() != nullptr; };
    EXPECT_EQ(1, api::WriteMapToLiveTuner(map, "stock.map"));
    EXPECT_TRUE(portFreeAtBox);
    EXPECT_EQ(original, map);  // the caller's bytes are copied, never changed
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_EQ(map, tuner->blockData(tuner->status().mapBlock, map.size()));
    const auto& name = tuner->block(tuner->status().mapNameBlock);
    EXPECT_EQ("stock.map", std::string(name.begin(), name.begin() + 9));
    EXPECT_EQ(0, name[9]);
    EXPECT_FALSE(ui.stalled());
}

TEST_F(SmallBlocks, DataTicksAre200msApartThenTheNameWithFreshCheckWord) {
    CByteArray map = pattern(500);
    api::WriteMapToLiveTuner(map, "0123456789");
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());

    std::vector<unsigned> periods;
    for (const auto& t : ui.timerStarts()) periods.push_back(t.periodMs);
    // status, three data blocks (two re-arms 200 ms apart), name
    EXPECT_EQ((std::vector<unsigned>{1, 1, 200, 200, 1}), periods);

    // The first data chunk goes out as command 0x12 and the last as 0x14.
    auto data = framesWithArea(0x10);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(0x12, data.front().command);
    EXPECT_EQ(0x14, data.back().command);
    auto name = framesWithArea(0x20);
    ASSERT_EQ(5u, name.size());  // 240 bytes: 55 * 4 + 20
    EXPECT_EQ(0x12, name.front().command);
    EXPECT_EQ(0x14, name.back().command);
    const auto& block = tuner->block(tuner->status().mapNameBlock);
    EXPECT_EQ("0123456789", std::string(block.begin(), block.begin() + 10));
    // Past the 10 characters, the rest of the 240-byte name block is written as zeros.
    EXPECT_EQ(std::vector<unsigned char>(230, 0),
              std::vector<unsigned char>(block.begin() + 10, block.begin() + 240));
    EXPECT_EQ(map, tuner->blockData(tuner->status().mapBlock, 500));
}

// Only the first 240 characters of the 300-character name are kept, as many as the name block
// holds.
TEST_F(SmallBlocks, LongNameIsCutToOneBlock) {
    CByteArray map = pattern(10);
    api::WriteMapToLiveTuner(map, std::string(300, 'n'));
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    const auto& block = tuner->block(tuner->status().mapNameBlock);
    EXPECT_EQ(std::string(240, 'n'), std::string(block.begin(), block.begin() + 240));
}

// 2049 is one byte over the 2048 that the first test writes, and 0 is empty. Both still return 1,
// show only their error box and send no frame.
TEST_F(MapToLiveTuner, SizeErrorsWriteNothingAndWaitForTheKeyboard) {
    for (size_t size : {size_t{2049}, size_t{0}}) {
        SCOPED_TRACE(size);
        CByteArray map = pattern(size);
        size_t before = ui.prompts().size();
        // The error box waits for a key; an Escape scheduled 5 s ahead on the simulated clock
        // dismisses it.
        ui.at(clock.nowMs() + 5000, [&] { ui.pressEscape(ids::kTemplateProgramMap); });
        EXPECT_EQ(1, api::WriteMapToLiveTuner(map, "big"));
        ASSERT_EQ(before + 1, ui.prompts().size());
        EXPECT_EQ(size ? kTooLarge : kEmpty, boxes().back());
        EXPECT_FALSE(ui.stalled());
    }
    EXPECT_TRUE(tuner->frames().empty());
}

TEST_F(MapToLiveTuner, FailuresShowTheirBoxAndStop) {
    struct Case {
        const char* name;
        std::function<void(sim::LiveTunerSim&)> fault;
        std::string box;
    };
    // A silent tuner and a wrong echo give the same status box. The CRC faults hit the second data
    // block or the name block, so each box names the stage that failed.
    const std::vector<Case> cases = {
        {"absent", [](sim::LiveTunerSim& t) { t.unplug(); },
         "Unable to Connect ...|Live Tuner Not Connected.|16"},
        {"status unanswered", [](sim::LiveTunerSim& t) { t.silence(-1); },
         "Write error|Failed to retrieve Live Tuner status.|16"},
        {"wrong echo", [](sim::LiveTunerSim& t) { t.wrongEcho(1000); },
         "Write error|Failed to retrieve Live Tuner status.|16"},
        {"bad CRC on a data block",
         [](sim::LiveTunerSim& t) { t.wrongCrcOnBlock(t.status().mapBlock + 1); },
         "Write error|ECU map file write failed.|16"},
        // status exchange (1) + first block: 10 chunks + CRC query, then gone
        {"unplugged between blocks", [](sim::LiveTunerSim& t) { t.unplugAfterFrames(12); },
         "Write error|ECU map file write failed.|16"},
        {"bad CRC on the name block",
         [](sim::LiveTunerSim& t) { t.wrongCrcOnBlock(t.status().mapNameBlock); },
         "Write error|Failed to write ECU map name.|16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case, so no fault carries over; the fixture's own tuner is not used
        // here.
        test::LiveTunerWorld f;
        c.fault(*f.tuner);
        CByteArray map = pattern(1500);
        EXPECT_EQ(1, api::WriteMapToLiveTuner(map, "m"));
        EXPECT_EQ(std::vector<std::string>{c.box}, f.boxes());
        EXPECT_FALSE(f.ui.stalled());
        EXPECT_LT(f.clock.nowMs(), 60'000);  // every wait is bounded
    }
}

// The progress range equals the map size in bytes, and the position ends there. Each status line's
// history starts from its empty text.
TEST_F(MapToLiveTuner, ProgressFollowsTheBytesWritten) {
    CByteArray map = pattern(1100);
    api::WriteMapToLiveTuner(map, "m");
    const ui::ControlModel* m = ui.closedModel(ids::kTemplateProgramMap);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(1100, m->find(ids::kProgress)->rangeMax);
    EXPECT_EQ(1100, m->find(ids::kProgress)->pos);
    EXPECT_EQ(
        (std::vector<std::string>{"", "Retrieving Live Tuner status ...", "Copying ECU map ..."}),
        ui.textHistory(ids::kTemplateProgramMap, ids::kStatusLine1));
    EXPECT_EQ((std::vector<std::string>{"", "Writing ECU map filename ..."}),
              ui.textHistory(ids::kTemplateProgramMap, ids::kStatusLine2));
}

// At 50 ms, mid-transfer, the dialog accepts both Escape and Enter, yet the whole map is still
// written.
TEST_F(MapToLiveTuner, KeysDoNotStopATransferHalfWay) {
    CByteArray map = pattern(2048);
    ui.at(50, [&] {
        EXPECT_TRUE(ui.pressEscape(ids::kTemplateProgramMap));
        EXPECT_TRUE(ui.pressEnter(ids::kTemplateProgramMap));
    });
    api::WriteMapToLiveTuner(map, "m");
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_EQ(map, tuner->blockData(tuner->status().mapBlock, map.size()));
}

// A Live Tuner that another program holds is not written, and the box says why it is "not
// connected" while it is plainly plugged in.
TEST_F(MapToLiveTuner, ALiveTunerAnotherProgramHoldsIsLeftAlone) {
    // The port is opened here first, taking the place of another program. The write then sends no
    // frame, and the box's detail names the port and says it is in use.
    std::unique_ptr<SerialPort> other = bus.openSerialPort("/dev/ttyACM0");
    ASSERT_TRUE(other);
    CByteArray map = pattern(100);
    EXPECT_EQ(1, api::WriteMapToLiveTuner(map, "m"));
    EXPECT_EQ(std::vector<std::string>{"Unable to Connect ...|Live Tuner Not Connected.|16"},
              boxes());
    const std::string& detail = ui.prompts().back().detail;
    EXPECT_NE(std::string::npos, detail.find("/dev/ttyACM0")) << detail;
    EXPECT_NE(std::string::npos, detail.find("in use by another program")) << detail;
    EXPECT_TRUE(tuner->frames().empty());
}
