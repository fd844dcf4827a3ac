#include <gtest/gtest.h>

#include "api/Operations.h"
#include "resources/ControlIds.h"
#include "unit/pod/PodFixture.h"

using namespace dornick;

namespace {

struct MapToPod : podtest::PodFixture {
    static CByteArray Map(size_t size) {
        CByteArray map(size);
        for (size_t i = 0; i < size; ++i) map[i] = static_cast<unsigned char>(i * 13 + 1);
        return map;
    }
    bool podHolds(const CByteArray& map) const {
        return std::equal(map.begin(), map.end(), pod->memory().begin());
    }
};

constexpr const char* kSuccess = "Success|Map file successfully written to pod|64";
constexpr const char* kRetryExceeded = "Write error|Retry count exceeded, aborting transfer.|16";

}  // namespace

TEST_F(MapToPod, WritesPairsAndReadsEachBack) {
    const CByteArray map = Map(3);
    CByteArray copy = map;
    EXPECT_EQ(1, api::WriteMapToPod(copy, "stock.map"));
    EXPECT_EQ(map, copy);
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_TRUE(podHolds(map));
    // A pair at 0, then the single byte at 2, each followed by its read-back.
    ASSERT_EQ(4u, pod->reports().size());
    const auto& r = pod->reports();
    EXPECT_EQ((std::vector<uint8_t>{0, 0xFA, 0, 0, map[0], map[1]}),
              std::vector<uint8_t>(r[0].bytes.begin(), r[0].bytes.begin() + 6));
    EXPECT_EQ((std::vector<uint8_t>{0, 0xF2, 0, 0}),
              std::vector<uint8_t>(r[1].bytes.begin(), r[1].bytes.begin() + 4));
    EXPECT_EQ((std::vector<uint8_t>{0, 0xF9, 0, 2, map[2], 0}),
              std::vector<uint8_t>(r[2].bytes.begin(), r[2].bytes.begin() + 6));
    EXPECT_EQ((std::vector<uint8_t>{0, 0xF1, 0, 2}),
              std::vector<uint8_t>(r[3].bytes.begin(), r[3].bytes.begin() + 4));
    // The read-back waits 10 ms after the write.
    EXPECT_EQ(11, r[1].atMs - r[0].atMs);
    const ui::ControlModel* m = ui.closedModel(ids::kTemplateProgramMap);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(3, m->find(ids::kProgress)->pos);
    EXPECT_EQ(3, m->find(ids::kProgress)->rangeMax);
    EXPECT_EQ("Map file successfully written to pod", m->find(ids::kStatusLine1)->text);
}

TEST_F(MapToPod, FullPodMapTakesOneTickPerPair) {
    const CByteArray map = Map(2048);
    CByteArray copy = map;
    api::WriteMapToPod(copy, "");
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_TRUE(podHolds(map));
    EXPECT_EQ(1024u, reportsWith(0xFA));
    EXPECT_EQ(1024u, ui.timerStarts().size());
}

TEST_F(MapToPod, RejectedMapsWriteNothingAndWaitForTheUser) {
    struct Case {
        size_t size;
        const char* box;
    };
    for (const Case& c : {Case{2049, "Error|Map file is too large for pod, aborting...|16"},
                          Case{0, "Error|No data to write to pod, aborting...|16"}}) {
        SCOPED_TRACE(c.size);
        CByteArray map = Map(c.size);
        const size_t before = ui.prompts().size();
        ui.at(clock.nowMs() + 5000, [this] { ui.pressEscape(ids::kTemplateProgramMap); });
        EXPECT_EQ(1, api::WriteMapToPod(map, "x"));
        ASSERT_EQ(before + 1, ui.prompts().size());
        EXPECT_EQ(c.box, boxes().back());
        EXPECT_EQ(c.size, map.size());
    }
    EXPECT_TRUE(pod->reports().empty());
    EXPECT_FALSE(ui.stalled());
}

TEST_F(MapToPod, MissingPodIsReported) {
    pod->unplug();
    CByteArray map = Map(10);
    api::WriteMapToPod(map, "");
    EXPECT_EQ(std::vector<std::string>{"Unable to Connect ...|USB Interface Not Connected.|16"},
              boxes());
}

TEST_F(MapToPod, WrongReadBacksAreRetriedUpToFiveTimes) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, int>> corrupt;
        std::string box;
        bool allWritten;
    };
    const std::vector<Case> cases = {
        {"four wrong, then right", {{2, 4}}, kSuccess, true},
        {"each pair gets five attempts", {{0, 4}, {2, 4}, {4, 4}}, kSuccess, true},
        {"five wrong", {{2, 5}}, kRetryExceeded, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto freshPod = std::make_shared<sim::PodSim>();
        bus.detachAll();
        bus.attachHid(freshPod, "/dev/hidraw0");
        for (auto [address, times] : c.corrupt) freshPod->corruptReadBack(address, times);
        const size_t before = ui.timerStarts().size();
        CByteArray map = Map(6);
        api::WriteMapToPod(map, "");
        EXPECT_EQ(c.box, boxes().back());
        EXPECT_EQ(c.allWritten, std::equal(map.begin(), map.end(), freshPod->memory().begin()));
        size_t retries = 0;
        for (size_t i = before; i < ui.timerStarts().size(); ++i)
            retries += ui.timerStarts()[i].periodMs == 500;
        size_t expected = 0;
        for (auto [address, times] : c.corrupt) expected += std::min(times, 4);
        EXPECT_EQ(expected, retries);
        if (!c.allWritten) {
            // The verified pair stays; nothing after the failing pair was written.
            EXPECT_EQ(map[0], freshPod->memory()[0]);
            size_t writesOfPair = 0;
            for (const sim::PodReport& r : freshPod->reports())
                writesOfPair += r.bytes[1] == 0xFA && r.bytes[3] == 2;
            EXPECT_EQ(5u, writesOfPair);
            EXPECT_EQ(0xFF, freshPod->memory()[4]);
        }
    }
}

TEST_F(MapToPod, SilentOrNoisyPods) {
    struct Case {
        const char* name;
        std::function<void(sim::PodSim&)> fault;
        const char* box;
    };
    const std::vector<Case> cases = {
        {"garbage between replies", [](sim::PodSim& p) { p.garbageBeforeReplies(3); }, kSuccess},
        {"stops answering", [](sim::PodSim& p) { p.stopAnsweringAfter(6); }, kRetryExceeded},
        {"unplugged", [](sim::PodSim& p) { p.unplugAfterReports(5); }, kRetryExceeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto freshPod = std::make_shared<sim::PodSim>();
        bus.detachAll();
        bus.attachHid(freshPod, "/dev/hidraw0");
        c.fault(*freshPod);
        CByteArray map = Map(40);
        api::WriteMapToPod(map, "");
        EXPECT_EQ(c.box, boxes().back());
        EXPECT_FALSE(ui.stalled());
    }
}
