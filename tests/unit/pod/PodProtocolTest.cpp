#include <gtest/gtest.h>

#include "device/PodLimits.h"
#include "device/PodProtocol.h"
#include "unit/pod/PodFixture.h"

using namespace dornick;

namespace {

struct PodProtocol : podtest::PodFixture {
    DeviceLinks links;
    PodProtocol() { EXPECT_EQ(1, OpenPod(links)); }

    // The first `n` bytes of output report `i`.
    std::vector<uint8_t> head(size_t i, size_t n) const {
        const auto& b = pod->reports().at(i).bytes;
        return {b.begin(), b.begin() + static_cast<long>(n)};
    }
};

using Bytes = std::vector<uint8_t>;

}  // namespace

TEST_F(PodProtocol, ReportsCarryTheDocumentedBytes) {
    EXPECT_EQ(65u, links.podOutSize);
    EXPECT_EQ(0, PodWrite(links, 0x0102, {0x12, 0x34}));
    ByteArray out;
    EXPECT_EQ(1, PodRead(links, 0x0102, 2, out));
    ByteArray answer;
    EXPECT_EQ(1, PodInstruction(links, {0xAC, 0x53, 0x00, 0x00}, answer));
    ReleaseEcu(links);

    ASSERT_EQ(4u, pod->reports().size());
    for (const sim::PodReport& r : pod->reports()) EXPECT_EQ(65u, r.bytes.size());
    EXPECT_EQ((Bytes{0x00, 0xFA, 0x01, 0x02, 0x12, 0x34, 0x00, 0x00}), head(0, 8));
    EXPECT_EQ((Bytes{0x00, 0xF2, 0x01, 0x02, 0x00, 0x00}), head(1, 6));
    EXPECT_EQ((Bytes{0x00, 0xD8, 0xAC, 0x53, 0x00, 0x00, 0x00}), head(2, 7));
    EXPECT_EQ((Bytes{0x00, 0xE0, 0x00}), head(3, 3));
    EXPECT_EQ((ByteArray{0x12, 0x34}), out);
    const uint8_t pe[4] = {0xAC, 0x53, 0x00, 0x00};
    EXPECT_EQ(0xD7, pod::InstructionSum(pe));
}

TEST_F(PodProtocol, RepliesAreMatchedByContentAndOthersSkipped) {
    pod->memory()[0x0102] = 0x5A;
    pod->memory()[0x0103] = 0xA5;
    pod->garbageBeforeReplies(5);
    ByteArray out;
    EXPECT_EQ(1, PodRead(links, 0x0102, 2, out));
    EXPECT_EQ((ByteArray{0x5A, 0xA5}), out);
    ByteArray answer;
    EXPECT_EQ(1, PodInstruction(links, {0x20, 0x00, 0x00, 0x00}, answer));
    EXPECT_EQ(4u, answer.size());
    EXPECT_EQ(0, PodInstruction(links, {0xAC, 0x53, 0x00}, answer));
    // A stream of unrelated reports does not hide the reply.
    pod->floodGarbage(true);
    EXPECT_EQ(1, EnterProgrammingMode(links));
}

TEST_F(PodProtocol, WritePageLoadsWordsAndWritesAtThePagesWordAddress) {
    ASSERT_EQ(1, EnterProgrammingMode(links));
    ASSERT_EQ(1, ChipErase(links));
    pod->clearReports();
    ByteArray page(256);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(1, WritePage(links, 3, page));
    // 128 low/high loads, the page write at word 0x0180, then read-back polls of its first byte.
    EXPECT_EQ((Bytes{0x00, 0xD8, 0x40, 0x00, 0x00, 0x01}), head(0, 6));
    EXPECT_EQ((Bytes{0x00, 0xD8, 0x48, 0x00, 0x7F, 0x00}), head(255, 6));
    EXPECT_EQ((Bytes{0x00, 0xD8, 0x4C, 0x01, 0x80, 0x00}), head(256, 6));
    EXPECT_EQ((Bytes{0x00, 0xD8, 0x20, 0x01, 0x80, 0x00}), head(257, 6));
    EXPECT_TRUE(std::equal(page.begin(), page.end(), ecu->flash().begin() + 3 * 256));
}

TEST_F(PodProtocol, WritePageRefusesPagesItCannotWrite) {
    for (size_t size : {size_t{0}, size_t{255}, size_t{3}, size_t{258}}) {
        EXPECT_EQ(0, WritePage(links, 0, ByteArray(size, 0x11))) << size;
    }
    EXPECT_TRUE(pod->reports().empty());
}

TEST_F(PodProtocol, ClosedPodLeavesOutputsUntouched) {
    links.hidHandle.reset();
    ByteArray out{9}, answer{9};
    EXPECT_EQ(1, PodWrite(links, 0, {1, 2}));
    EXPECT_EQ(1, PodRead(links, 0, 2, out));
    EXPECT_EQ(1, PodInstruction(links, {0xAC, 0x53, 0, 0}, answer));
    EXPECT_EQ((ByteArray{9}), out);
    EXPECT_EQ((ByteArray{9}), answer);
}

TEST_F(PodProtocol, ProgrammingModeFollowsReleaseAndEntry) {
    ASSERT_EQ(1, EnterProgrammingMode(links));
    ASSERT_EQ(3u, pod->reports().size());
    EXPECT_EQ(0xE0, pod->reports()[0].bytes[1]);
    EXPECT_EQ(0xE8, pod->reports()[1].bytes[1]);
    EXPECT_EQ(0xD8, pod->reports()[2].bytes[1]);
    // 100 ms after the release, 20 ms before Programming Enable (each report takes 1 ms out).
    EXPECT_EQ(101, pod->reports()[1].atMs - pod->reports()[0].atMs);
    EXPECT_EQ(21, pod->reports()[2].atMs - pod->reports()[1].atMs);
    EXPECT_TRUE(ecu->inProgrammingMode());
}

// Every wait has a bound: the step reports failure instead of holding the caller.
TEST_F(PodProtocol, BoundedStepsFail) {
    enum Step { Enter, Erase, Page };
    struct Case {
        const char* name;
        std::function<void(sim::PodSim&, sim::EcuSim&)> fault;
        Step step;
        int64_t atMostMs;
    };
    const std::vector<Case> cases = {
        {"ECU never in programming mode",
         [](sim::PodSim&, sim::EcuSim& e) { e.refuseProgrammingMode(true); }, Enter, 3000},
        {"pod silent", [](sim::PodSim& p, sim::EcuSim&) { p.stopAnsweringAfter(0); }, Enter, 1200},
        {"garbage flood, no reply",
         [](sim::PodSim& p, sim::EcuSim&) {
             p.floodGarbage(true);
             p.stopAnsweringAfter(0);
         },
         Enter, 1200},
        {"pod unplugged", [](sim::PodSim& p, sim::EcuSim&) { p.unplug(); }, Enter, 200},
        {"erase never completes", [](sim::PodSim&, sim::EcuSim& e) { e.eraseNeverCompletes(true); },
         Erase, 2300},
        {"page never reads back", [](sim::PodSim&, sim::EcuSim& e) { e.pageNeverReadsBack(0); },
         Page, 2000},
        {"pod silent during a page", [](sim::PodSim& p, sim::EcuSim&) { p.stopAnsweringAfter(40); },
         Page, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto freshEcu = std::make_shared<sim::EcuSim>();
        auto freshPod = std::make_shared<sim::PodSim>(freshEcu);
        bus.detachAll();
        bus.attachHid(freshPod, "/dev/hidraw0");
        DeviceLinks l;
        ASSERT_EQ(1, OpenPod(l));
        if (c.step != Enter) {
            ASSERT_EQ(1, EnterProgrammingMode(l));
        }
        if (c.step == Page) {
            ASSERT_EQ(1, ChipErase(l));
        }
        c.fault(*freshPod, *freshEcu);
        const int64_t start = clock.nowMs();
        const int result = c.step == Enter   ? EnterProgrammingMode(l)
                           : c.step == Erase ? ChipErase(l)
                                             : WritePage(l, 0, ByteArray(256, 0x42));
        EXPECT_EQ(0, result);
        EXPECT_LE(clock.nowMs() - start, c.atMostMs);
    }
}

TEST_F(PodProtocol, ProgrammingModeGivesUpAfterItsAttempts) {
    ecu->refuseProgrammingMode(true);
    EXPECT_EQ(0, EnterProgrammingMode(links));
    EXPECT_EQ(static_cast<size_t>(pod::kProgrammingModeAttempts), reportsWith(pod::kRelease));
}
