// Requests in flight at once: what goes ahead of its reply and what waits, where the window's
// size comes from, and what each way a pod can mishandle a window does to a page write: the
// page ends verified (one instruction at a time from then on) or fails; it is never taken for
// written when it is not.
#include <gtest/gtest.h>

#include <cstdlib>

#include "device/PodLimits.h"
#include "device/PodProtocol.h"
#include "device/PodWindow.h"
#include "firmware/FirmwareWriter.h"
#include "unit/pod/PodFixture.h"

using namespace dornick;

namespace {

struct PodWindow : podtest::PodFixture {
    PodLink link;
    const ByteArray page = BelievableFirmwareImage(256, 7);

    // Opens the pod, enters programming mode and erases the ECU; then `fault`.
    void start(const std::function<void(sim::PodSim&)>& fault = {}) {
        ASSERT_EQ(kOpened, OpenPod(link));
        ASSERT_EQ(kPodDone, EnterProgrammingMode(link));
        ASSERT_EQ(kPodDone, ChipErase(link));
        pod->clearReports();
        if (fault) fault(*pod);
    }
    bool ecuHoldsPage(int p) const {
        return std::equal(page.begin(), page.end(), ecu->flash().begin() + p * 256);
    }
};

bool IsInstruction(const sim::PodReport& r, uint8_t first) {
    return r.bytes[1] == pod::kInstruction && r.bytes[2] == first;
}

}  // namespace

TEST_F(PodWindow, LoadsAndReadBacksGoAheadAndNothingCrossesThePageWrite) {
    start();
    EXPECT_EQ(pod::kDefaultWindow, link.window);
    ASSERT_EQ(kPodDone, WritePage(link, 3, page));
    EXPECT_TRUE(ecuHoldsPage(3));
    EXPECT_EQ(pod::kDefaultWindow, link.window);
    const std::vector<sim::PodReport>& r = pod->reports();
    const auto write = std::find_if(r.begin(), r.end(), [](const sim::PodReport& x) {
        return IsInstruction(x, pod::kWritePage);
    });
    ASSERT_NE(r.end(), write);
    // Loads went ahead of their replies, never more than the window; the page write waited
    // for all of them.
    size_t loadsAhead = 0;
    for (auto it = r.begin(); it != write; ++it) loadsAhead = std::max(loadsAhead, it->unread);
    EXPECT_GT(loadsAhead, 1u);
    EXPECT_LT(loadsAhead, static_cast<size_t>(pod::kMaxWindow));
    EXPECT_EQ(0u, write->unread);
    // Then the polls of one byte, each alone, until it read as written; only then the reads
    // of the other bytes, ahead of their replies again.
    auto it = write + 1;
    const std::vector<uint8_t> poll = it->bytes;
    for (; it != r.end() && it->bytes == poll; ++it) EXPECT_EQ(0u, it->unread);
    EXPECT_GE(it - write, 2);
    size_t readsAhead = 0;
    for (; it != r.end(); ++it) {
        EXPECT_TRUE(IsInstruction(*it, pod::kReadProgramLow) ||
                    IsInstruction(*it, pod::kReadProgramHigh));
        readsAhead = std::max(readsAhead, it->unread);
    }
    EXPECT_GT(readsAhead, 1u);
}

TEST_F(PodWindow, SizeComesFromTheSettingOrTheEnvironment) {
    struct Case {
        const char* environment;  // nullptr: not set
        int set;
        int window;
    };
    const Case cases[] = {
        {nullptr, 0, pod::kDefaultWindow},
        {"1", 0, 1},
        {"8", 0, 8},
        {"32", 0, 32},
        {"0", 0, pod::kDefaultWindow},
        {"33", 0, pod::kDefaultWindow},
        {"4x", 0, pod::kDefaultWindow},
        {"", 0, pod::kDefaultWindow},
        {"8", 1, 1},
    };
    const char* before = std::getenv("DORNICK_POD_WINDOW");
    const std::string saved = before ? before : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.environment ? c.environment : "(unset)") + " set " +
                     std::to_string(c.set));
        if (c.environment)
            setenv("DORNICK_POD_WINDOW", c.environment, 1);
        else
            unsetenv("DORNICK_POD_WINDOW");
        pod::SetWindowSize(c.set);
        PodLink l;
        ASSERT_EQ(kOpened, OpenPod(l));
        EXPECT_EQ(c.window, l.window);
    }
    if (before)
        setenv("DORNICK_POD_WINDOW", saved.c_str(), 1);
    else
        unsetenv("DORNICK_POD_WINDOW");
}

// A window of 1 is the one-at-a-time way: no request goes out before the one before it was
// answered.
TEST_F(PodWindow, WindowOfOneSendsEachRequestAfterTheAnswerBefore) {
    pod::SetWindowSize(1);
    start();
    ASSERT_EQ(kPodDone, WritePage(link, 0, page));
    EXPECT_TRUE(ecuHoldsPage(0));
    EXPECT_EQ(0u, mostUnread());
}

// Page 5 meets the fault; page 6 follows, as the next page of a flash would. Replies are
// counted from the first load of page 5: 256 loads, the page write (reply 256), its polls,
// then the reads of the other bytes.
TEST_F(PodWindow, PageWriteFaultsEndVerifiedOneAtATimeOrFail) {
    struct Case {
        const char* name;
        std::function<void(sim::PodSim&)> fault;
        bool written;
    };
    const std::vector<Case> cases = {
        {"one unread reply held", [](sim::PodSim& p) { p.holdOneReplyOnly(true); }, true},
        {"a load's reply late", [](sim::PodSim& p) { p.delayReplies(100, 300); }, true},
        {"a read-back's reply late", [](sim::PodSim& p) { p.delayReplies(400, 300); }, true},
        {"a load's reply lost", [](sim::PodSim& p) { p.dropReplies(100); }, true},
        {"the page write's reply lost", [](sim::PodSim& p) { p.dropReplies(256); }, true},
        {"a read-back's reply lost", [](sim::PodSim& p) { p.dropReplies(400); }, true},
        {"an input queue of 4 reports", [](sim::PodSim& p) { p.setInputQueueLimit(4); }, true},
        {"two read-back replies swapped", [](sim::PodSim& p) { p.swapReplies(400); }, true},
        {"a stray report before each reply", [](sim::PodSim& p) { p.garbageBeforeReplies(1); },
         true},
        {"replies lost now and then", [](sim::PodSim& p) { p.dropReplies(100, 200); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replacePod();
        start(c.fault);
        const PodResult result = WritePage(link, 5, page);
        EXPECT_EQ(c.written, result == kPodDone);
        if (result == kPodDone) {
            EXPECT_TRUE(ecuHoldsPage(5));
        }
        EXPECT_EQ(1, link.window);
        if (c.written) {
            EXPECT_EQ(kPodDone, WritePage(link, 6, page));
            EXPECT_TRUE(ecuHoldsPage(6));
        }
    }
}
