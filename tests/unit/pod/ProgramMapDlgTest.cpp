#include <gtest/gtest.h>

#include "api/Operations.h"
#include "device/PodProtocol.h"
#include "map/ProgramMapDlg.h"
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
    // The first report sent with this command byte at this address.
    const sim::PodReport* sent(uint8_t command, uint16_t address) const {
        for (const sim::PodReport& r : pod->reports())
            if (r.bytes[1] == command && (r.bytes[2] << 8 | r.bytes[3]) == address) return &r;
        return nullptr;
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
    // A pair at 0, then the single byte at 2, each read back (the second pair may be written
    // before the first is read back).
    ASSERT_EQ(4u, pod->reports().size());
    const sim::PodReport* writes[] = {sent(0xFA, 0), sent(0xF9, 2)};
    const sim::PodReport* reads[] = {sent(0xF2, 0), sent(0xF1, 2)};
    for (const sim::PodReport* r : {writes[0], writes[1], reads[0], reads[1]}) ASSERT_TRUE(r);
    EXPECT_EQ((std::vector<uint8_t>{map[0], map[1], 0}),
              std::vector<uint8_t>(writes[0]->bytes.begin() + 4, writes[0]->bytes.begin() + 7));
    EXPECT_EQ((std::vector<uint8_t>{map[2], 0}),
              std::vector<uint8_t>(writes[1]->bytes.begin() + 4, writes[1]->bytes.begin() + 6));
    // Each read-back waits 10 ms after its write (and takes 1 ms to go out).
    for (int i = 0; i < 2; ++i) EXPECT_EQ(11, reads[i]->atMs - writes[i]->atMs) << i;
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

// One pair at a time, so that every read-back the pod corrupts is judged (pairs written ahead
// are read back ahead, and their reads thrown away once one read back wrong).
TEST_F(MapToPod, WrongReadBacksAreRetriedUpToFiveTimes) {
    pod::SetWindowSize(1);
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

// Pairs are written and read back ahead of their ticks, each read at least the read-back pause
// after its pair's write, and each pair counted only on its own read-back.
TEST_F(MapToPod, PairsGoAheadEachReadBackAfterItsPause) {
    const CByteArray map = Map(301);  // the last byte alone
    CByteArray copy = map;
    api::WriteMapToPod(copy, "");
    EXPECT_EQ(std::vector<std::string>{kSuccess}, boxes());
    EXPECT_TRUE(podHolds(map));
    EXPECT_GT(mostUnread(), 1u);
    for (uint16_t offset = 0; offset < map.size(); offset += 2) {
        SCOPED_TRACE(offset);
        const uint8_t n = offset + 1u < map.size() ? 2 : 1;
        const sim::PodReport* write = sent(static_cast<uint8_t>(0xF8 + n), offset);
        const sim::PodReport* read = sent(static_cast<uint8_t>(0xF0 + n), offset);
        ASSERT_TRUE(write && read);
        EXPECT_GE(read->atMs - write->atMs, CProgramMapDlg::kReadBackPauseMs + 1);
    }
    EXPECT_EQ(302u, pod->reports().size());  // each pair written once and read once
}

// However large the window, no more pairs are written than it holds before the oldest one's
// read-back has come: the pod's input queue holds only so many replies.
TEST_F(MapToPod, NeverWritesMorePairsAheadThanTheWindow) {
    for (int window : {2, 7, pod::kDefaultWindow}) {
        SCOPED_TRACE(window);
        pod::SetWindowSize(window);
        replacePod();
        const CByteArray map = Map(400);
        CByteArray copy = map;
        api::WriteMapToPod(copy, "");
        EXPECT_EQ(kSuccess, boxes().back());
        EXPECT_TRUE(podHolds(map));
        // Pairs written whose read-back the host had not taken when each write came: every read
        // is answered at once, so the replies taken are the reads sent less those unread.
        size_t writes = 0, reads = 0, mostAhead = 0;
        for (const sim::PodReport& r : pod->reports()) {
            const uint8_t command = r.bytes[1];
            if (command > pod::kMemoryWrite && command <= pod::kMemoryWrite + 2) {
                ++writes;
                mostAhead = std::max(mostAhead, writes - (reads - r.unread));
            } else if (command > pod::kMemoryRead && command <= pod::kMemoryRead + 2) {
                ++reads;
            }
        }
        EXPECT_EQ(200u, writes);
        EXPECT_EQ(static_cast<size_t>(window), mostAhead);
    }
}

// Whatever a pod does to requests sent ahead, the map ends written and read back whole, or
// with today's box: the pairs after a fault go one at a time.
TEST_F(MapToPod, WindowFaultsEndVerifiedOrFailPlainly) {
    struct Case {
        const char* name;
        std::function<void(sim::PodSim&)> fault;
        const char* box;
    };
    const std::vector<Case> cases = {
        {"one unread reply held", [](sim::PodSim& p) { p.holdOneReplyOnly(true); }, kSuccess},
        {"a reply late", [](sim::PodSim& p) { p.delayReplies(10, 300); }, kSuccess},
        {"a reply lost", [](sim::PodSim& p) { p.dropReplies(10); }, kSuccess},
        {"an input queue of 4 reports", [](sim::PodSim& p) { p.setInputQueueLimit(4); }, kSuccess},
        {"every third reply lost", [](sim::PodSim& p) { p.dropReplies(10, 3); }, kSuccess},
        {"a pair read back wrong once", [](sim::PodSim& p) { p.corruptReadBack(40, 1); }, kSuccess},
        {"every reply lost from the tenth", [](sim::PodSim& p) { p.dropReplies(10, 1); },
         kRetryExceeded},
        {"a pair read back wrong five times", [](sim::PodSim& p) { p.corruptReadBack(40, 5); },
         kRetryExceeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replacePod();
        c.fault(*pod);
        CByteArray map = Map(200);
        api::WriteMapToPod(map, "");
        EXPECT_EQ(c.box, boxes().back());
        if (c.box == kSuccess) {
            EXPECT_TRUE(podHolds(map));
        }
        // After the fault, one request at a time.
        EXPECT_EQ(0u, pod->reports().back().unread);
        EXPECT_FALSE(ui.stalled());
    }
}
