/*
 * Drives the pod protocol functions against a simulated pod and ECU and checks the output reports
 * the pod recorded: their bytes, order and virtual-time spacing. Simple tests use the link the
 * fixture opens. Tests that run a table of cases attach a fresh pod and ECU for each case and open
 * their own link, so a fault set in one case cannot reach the next. Results are checked both by
 * return value and by the ECU flash or pod memory afterwards.
 */
#include <gtest/gtest.h>

#include "device/PodLimits.h"
#include "device/PodProtocol.h"
#include "unit/pod/PodFixture.h"

using namespace dornick;

namespace {

// The constructor opens the link on the fixture's pod with EXPECT, so a failed open is recorded
// but the test body still runs.
struct PodProtocol : podtest::PodFixture {
    PodLink links;
    PodProtocol() { EXPECT_EQ(1, OpenPod(links)); }

    // The first `n` bytes of output report `i`.
    std::vector<uint8_t> head(size_t i, size_t n) const {
        // at(i) throws when report i was never sent, so a missing report fails the test instead of
        // reading past the list.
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

    // Each of the four calls sends exactly one 65-byte report: byte 0 is zero, byte 1 the command,
    // and the address follows high byte first (0x0102 gives 01 02).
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
    // Stray reports come before every reply here, so the read must skip them and match its reply
    // by content.
    pod->memory()[0x0102] = 0x5A;
    pod->memory()[0x0103] = 0xA5;
    pod->garbageBeforeReplies(5);
    ByteArray out;
    EXPECT_EQ(1, PodRead(links, 0x0102, 2, out));
    EXPECT_EQ((ByteArray{0x5A, 0xA5}), out);
    ByteArray answer;
    EXPECT_EQ(1, PodInstruction(links, {0x20, 0x00, 0x00, 0x00}, answer));
    EXPECT_EQ(4u, answer.size());
    // An instruction of three bytes instead of four is refused with 0.
    EXPECT_EQ(0, PodInstruction(links, {0xAC, 0x53, 0x00}, answer));
    // A stream of unrelated reports does not hide the reply.
    pod->floodGarbage(true);
    EXPECT_EQ(1, EnterProgrammingMode(links));
}

TEST_F(PodProtocol, WritePageLoadsWordsAndWritesAtThePagesWordAddress) {
    ASSERT_EQ(1, EnterProgrammingMode(links));
    ASSERT_EQ(1, ChipErase(links));
    // Clearing the reports makes index 0 the first load of the page write.
    pod->clearReports();
    ByteArray page(256);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(1, WritePage(links, 3, page));
    // 128 low/high loads, the page write at word 0x0180, then polls of its first byte.
    EXPECT_EQ((Bytes{0x00, 0xD8, 0x40, 0x00, 0x00, 0x01}), head(0, 6));
    EXPECT_EQ((Bytes{0x00, 0xD8, 0x48, 0x00, 0x7F, 0x00}), head(255, 6));
    EXPECT_EQ((Bytes{0x00, 0xD8, 0x4C, 0x01, 0x80, 0x00}), head(256, 6));
    EXPECT_EQ((Bytes{0x00, 0xD8, 0x20, 0x01, 0x80, 0x00}), head(257, 6));
    // Then every other byte is read back: low (0x20) and high (0x28) byte of each word.
    std::vector<int> reads(256, 0);
    for (size_t i = 257; i < pod->reports().size(); ++i) {
        const Bytes h = head(i, 6);
        ASSERT_TRUE(h[2] == 0x20 || h[2] == 0x28) << i;
        // Index into `reads` is 2 * word plus 1 for a high-byte read. For example, 0x28 at 0x01FF
        // is word 127, index 255, which the last report must be.
        const int word = (h[3] << 8 | h[4]) - 0x0180;
        ASSERT_TRUE(word >= 0 && word < 128) << i;
        ++reads[2 * word + (h[2] == 0x28)];
    }
    EXPECT_TRUE(std::all_of(reads.begin(), reads.end(), [](int n) { return n >= 1; }));
    EXPECT_EQ((Bytes{0x00, 0xD8, 0x28, 0x01, 0xFF, 0x00}), head(pod->reports().size() - 1, 6));
    EXPECT_TRUE(std::equal(page.begin(), page.end(), ecu->flash().begin() + 3 * 256));
}

// A page counts as written only when every byte reads back as given; a byte that did not take
// is mended by writing the page again, a set bit found cleared is not. Page 5 meets the fault,
// page 6 follows it as the next page of a flash would.
TEST_F(PodProtocol, WritePageVerifiesEveryByteAndWritesAgainWhatCanBeMended) {
    ByteArray code(256);
    for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<unsigned char>(0x30 + i % 90);
    // Two 0xFF bytes are chosen because polling a byte that already reads 0xFF cannot show the
    // write has ended.
    ByteArray leadingFF = code;  // a first word of 0xFF tells nothing about the write's end
    leadingFF[0] = leadingFF[1] = 0xFF;
    const ByteArray erased(256, 0xFF);
    struct Case {
        const char* name;
        std::function<void(sim::EcuSim&)> setUp;
        const ByteArray& data;
        int result;
        size_t writesOfPage5;
    };
    // The case that fails on every attempt expects exactly this many page writes.
    const size_t attempts = pod::kPageWriteAttempts;
    const std::vector<Case> cases = {
        {"plain", [](sim::EcuSim&) {}, code, 1, 1},
        {"3 of 256 bytes taken once", [](sim::EcuSim& e) { e.pageWritesPartly(5, 3, 1); }, code, 1,
         2},
        {"taken partly twice", [](sim::EcuSim& e) { e.pageWritesPartly(5, 3, 2); }, code, 1, 3},
        {"taken partly every time", [](sim::EcuSim& e) { e.pageWritesPartly(5, 3, 99); }, code, 0,
         attempts},
        {"first word 0xFF, taken partly", [](sim::EcuSim& e) { e.pageWritesPartly(5, 3, 1); },
         leadingFF, 1, 2},
        {"first word 0xFF, slow part", [](sim::EcuSim& e) { e.setPageWriteMs(300); }, leadingFF, 1,
         1},
        {"a set bit cleared", [](sim::EcuSim& e) { e.flash()[5 * 256 + 7] = 0x00; }, code, 0, 1},
        {"erased page", [](sim::EcuSim&) {}, erased, 1, 0},
        {"unerased page meant erased", [](sim::EcuSim& e) { e.flash()[5 * 256 + 200] = 0x7F; },
         erased, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an erased ECU on a fresh pod, so one case's fault cannot carry
        // into the next.
        auto freshEcu = std::make_shared<sim::EcuSim>();
        auto freshPod = std::make_shared<sim::PodSim>(freshEcu);
        bus.detachAll();
        bus.attachHid(freshPod, "/dev/hidraw0");
        PodLink l;
        ASSERT_EQ(1, OpenPod(l));
        ASSERT_EQ(1, EnterProgrammingMode(l));
        ASSERT_EQ(1, ChipErase(l));
        c.setUp(*freshEcu);
        EXPECT_EQ(c.result, WritePage(l, 5, c.data));
        EXPECT_EQ(1, WritePage(l, 6, c.data));
        size_t writesOfPage5 = 0;
        // Page 5 starts at word 5 * 128 = 640 = 0x0280, so these bytes pick out the page-write
        // instructions (0x4C) for page 5.
        for (const sim::PodReport& r : freshPod->reports())
            writesOfPage5 += r.bytes[1] == 0xD8 && r.bytes[2] == 0x4C && r.bytes[3] == 0x02 &&
                             r.bytes[4] == 0x80;
        EXPECT_EQ(c.writesOfPage5, writesOfPage5);
        const auto page = [&](int p) { return freshEcu->flash().begin() + p * 256; };
        // Page 5 is compared only when reported written. Page 6 is always compared, showing the
        // link still writes after page 5 failed.
        if (c.result) {
            EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), page(5)));
        }
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), page(6)));
    }
}

TEST_F(PodProtocol, WritePageRefusesPagesItCannotWrite) {
    // Every size but 256 is refused, including 0 and sizes one or two off.
    for (size_t size : {size_t{0}, size_t{255}, size_t{3}, size_t{258}}) {
        EXPECT_EQ(0, WritePage(links, 0, ByteArray(size, 0x11))) << size;
    }
    // Page 512 would go to word address 0 and overwrite the start of memory.
    for (int page : {-1, pod::kMaxPages, 0x10000}) {
        EXPECT_EQ(0, WritePage(links, page, ByteArray(256, 0x11))) << page;
    }
    // Refused pages send no report at all.
    EXPECT_TRUE(pod->reports().empty());
}

TEST_F(PodProtocol, ClosedPodLeavesOutputsUntouched) {
    // Resetting the handle closes the link under the functions. The outputs start as {9} so the
    // test can see that none of them was written.
    links.hidHandle.reset();
    ByteArray out{9}, answer{9};
    EXPECT_EQ(1, PodWrite(links, 0, {1, 2}));
    EXPECT_EQ(1, PodRead(links, 0, 2, out));
    EXPECT_EQ(1, PodInstruction(links, {0xAC, 0x53, 0, 0}, answer));
    EXPECT_EQ(0, WritePage(links, 0, ByteArray(256, 0x11)));
    EXPECT_EQ((ByteArray{9}), out);
    EXPECT_EQ((ByteArray{9}), answer);
}

TEST_F(PodProtocol, ProgrammingModeFollowsReleaseAndEntry) {
    ASSERT_EQ(1, EnterProgrammingMode(links));
    // The three reports are a release (0xE0), then 0xE8, then the Programming Enable instruction
    // (0xD8).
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
    // Names which of the three steps each case exercises.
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
        // Each write: 256 loads at 2 ms, then polls for up to a second.
        {"page never reads back", [](sim::PodSim&, sim::EcuSim& e) { e.pageNeverReadsBack(0); },
         Page, pod::kPageWriteAttempts * (520 + pod::kPageReadBackTimeoutMs)},
        // The window's time-out and the wait for replies still on their way, then the page
        // one instruction at a time.
        {"pod silent during a page", [](sim::PodSim& p, sim::EcuSim&) { p.stopAnsweringAfter(40); },
         Page, pod::kWindowReplyTimeoutMs + pod::kReplyTimeoutMs + 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto freshEcu = std::make_shared<sim::EcuSim>();
        auto freshPod = std::make_shared<sim::PodSim>(freshEcu);
        bus.detachAll();
        bus.attachHid(freshPod, "/dev/hidraw0");
        PodLink l;
        ASSERT_EQ(1, OpenPod(l));
        // The steps before the one under test run before the fault is set, so only the step under
        // test meets the fault.
        if (c.step != Enter) {
            ASSERT_EQ(1, EnterProgrammingMode(l));
        }
        if (c.step == Page) {
            ASSERT_EQ(1, ChipErase(l));
        }
        c.fault(*freshPod, *freshEcu);
        // Elapsed time is read from the virtual clock, so the bound checks simulated waiting, not
        // wall time.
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
    // The ECU refuses every attempt, so one release report per attempt shows the step retried
    // exactly the configured number of times.
    EXPECT_EQ(0, EnterProgrammingMode(links));
    EXPECT_EQ(static_cast<size_t>(pod::kProgrammingModeAttempts), reportsWith(pod::kRelease));
}
