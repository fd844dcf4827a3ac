// What the simulated Live Tuner does by itself, seen through its frames as the library sees
// them: logging into its pages up to "memory full", deleting and formatting, the ECU upgrade
// with its restart, the ECU's records, and the faults.
#include <gtest/gtest.h>

#include "device/BigEndian.h"
#include "device/LiveTunerBlocks.h"
#include "device/LogPage.h"
#include "device/LogRecord.h"
#include "firmware/FirmwareWriter.h"
#include "logdata/LogFile.h"
#include "sim/DemoLogs.h"
#include "support/SimFixture.h"

using namespace dornick;

namespace {

// A Live Tuner on virtual time and a link to it.
struct StatesWorld : test::LiveTunerWorld {
    LiveTunerLink link;
    sim::LiveTunerTimings& timings = tuner->states().timings();

    explicit StatesWorld(sim::LiveTunerGeometry g = {}) : LiveTunerWorld(g) {
        EXPECT_EQ(kOpened, OpenLiveTuner(link));
    }
    void send(uint8_t command, uint8_t sub) {
        uint16_t check = 0;
        EXPECT_EQ(kLinkOk, SendCommand(link, command, sub, 0, 0, {}, check));
    }
    // The state byte the Live Tuner reports; -1: no answer.
    int state() {
        LiveTunerStatus s;
        return GetStatus(link, s) == kLinkOk ? s.state : -1;
    }
    // The ECU's status, asked for as the console asks.
    ByteArray ecuRecord() {
        send(cmd::kEcu, cmd::kEcuStatusRequest);
        ByteArray reply;
        uint16_t check = 0;
        EXPECT_EQ(kLinkOk, ExchangeCommand(link, cmd::kReadLiveRecord, 0, 0, 55, reply, check));
        return reply;
    }
    void waitUntil(int64_t t) { clock.advanceTo(t); }
    // The log area's pages from its first block up to the write pointer.
    std::vector<unsigned char> logPages() {
        std::vector<unsigned char> pages;
        const LiveTunerStatus& s = tuner->status();
        for (uint16_t b = s.logFirstBlock; b < s.logWriteBlock; ++b)
            pages.insert(pages.end(), tuner->block(b).begin(), tuner->block(b).end());
        return pages;
    }
    uint16_t word(uint16_t block, size_t fromEnd) {
        const std::vector<unsigned char>& b = tuner->block(block);
        return ReadBe16(b.data() + b.size() - fromEnd);
    }
    ByteArray storeFirmware() {
        ByteArray image = BelievableFirmwareImage(40000, 8);
        image.resize(kEcuFirmwareBytes, 0xFF);
        tuner->setBlockData(tuner->status().ecuFirmwareBlock, image);
        std::vector<unsigned char>& name = tuner->block(
            EcuFirmwareNameBlock(tuner->status().ecuFirmwareBlock, tuner->status().blockSize));
        std::fill(name.begin(), name.end(), 0);
        name[0] = 'e';
        return image;
    }
};

struct States : ::testing::Test, StatesWorld {
    explicit States(sim::LiveTunerGeometry g = {}) : StatesWorld(g) {}
};

sim::LiveTunerGeometry FourLogBlocks() {
    sim::LiveTunerGeometry g;
    g.logFirstBlock = 256;
    g.logEndBlock = 260;
    return g;
}

struct SmallLogArea : States {
    SmallLogArea() : States(FourLogBlocks()) {}
};

}  // namespace

TEST_F(SmallLogArea, LoggingFillsTheLogAreaPageByPageThenMemoryIsFull) {
    send(cmd::kEcu, cmd::kFullDiagnosticsOn);
    send(cmd::kControl, cmd::kStartLogging);
    EXPECT_EQ(0x81, state());
    // Nine full records fill a page; a record every 100 ms.
    waitUntil(950);
    EXPECT_EQ(0x81, state());
    EXPECT_EQ(257, tuner->status().logWriteBlock);
    waitUntil(60'000);
    EXPECT_EQ(0x85, state());
    EXPECT_EQ(260, tuner->status().logWriteBlock);

    LogDirectory dir;
    ASSERT_EQ(1, ParseLogPages(528, logPages(), dir));
    EXPECT_EQ(1u, dir.logCount);
    EXPECT_EQ(55, dir.entries[0].recordSize);
    EXPECT_EQ(36, dir.entries[0].recordCount);
    EXPECT_EQ(3, dir.entries[0].lastPage);  // the last page carries the end marker
    // Ten records a second, as the time stamps show.
    EXPECT_EQ(3500u, dir.entries[0].endTime - dir.entries[0].startTime);
    // Nothing more is logged, and logging does not start again.
    send(cmd::kControl, cmd::kStartLogging);
    EXPECT_EQ(0x85, state());
}

TEST_F(States, LoggingAfterEarlierLogsStartsTheNextLog) {
    ASSERT_TRUE(tuner->loadLogPages(sim::RecordedRidePages(528, 4)));
    const uint16_t before = tuner->status().logWriteBlock;
    send(cmd::kControl, cmd::kStartLogging);
    waitUntil(2050);
    send(cmd::kControl, cmd::kStopLogging);
    EXPECT_EQ(0, state());
    // Twenty short records: a full page of fifteen, and one of five that ends the log.
    ASSERT_EQ(before + 2, tuner->status().logWriteBlock);
    EXPECT_EQ(3, word(before, PageTrailer::kLogNumber));
    EXPECT_EQ(34, word(before, PageTrailer::kRecordSize));
    EXPECT_EQ(15, word(before, PageTrailer::kRecordCount));
    EXPECT_EQ(0, word(before, PageTrailer::kEndMarker));
    EXPECT_EQ(5, word(before + 1, PageTrailer::kRecordCount));
    EXPECT_EQ(0xFFFF, word(before + 1, PageTrailer::kEndMarker));
    LogDirectory dir;
    ASSERT_EQ(1, ParseLogPages(528, logPages(), dir));
    EXPECT_EQ(4u, dir.logCount);
    EXPECT_EQ(20, dir.entries[3].recordCount);
}

TEST_F(States, DeleteAndFormatTakeTheirTimeThenLeaveTheAreasErased) {
    struct Case {
        uint8_t sub;
        int busyState;
        int ms;
        bool mapErased;
    };
    for (Case c :
         {Case{cmd::kDeleteLogs, 2, 4000, false}, Case{cmd::kFormatMemory, 4, 8000, true}}) {
        SCOPED_TRACE(c.busyState);
        test::LiveTunerWorld w;
        LiveTunerLink l;
        ASSERT_EQ(kOpened, OpenLiveTuner(l));
        ASSERT_TRUE(w.tuner->loadLogPages(sim::RecordedRidePages(528, 4)));
        w.tuner->block(w.tuner->status().mapBlock)[0] = 0x12;
        uint16_t check = 0;
        ASSERT_EQ(kLinkOk, SendCommand(l, cmd::kControl, c.sub, 0, 0, {}, check));
        LiveTunerStatus s;
        w.clock.advanceTo(c.ms - 1);
        ASSERT_EQ(kLinkOk, GetStatus(l, s));
        EXPECT_EQ(c.busyState, s.state);
        w.clock.advanceTo(c.ms);
        ASSERT_EQ(kLinkOk, GetStatus(l, s));
        EXPECT_EQ(0, s.state);
        EXPECT_EQ(s.logFirstBlock, s.logWriteBlock);
        EXPECT_EQ(0xFF, w.tuner->block(s.logFirstBlock)[0]);
        EXPECT_EQ(c.mapErased ? 0xFF : 0x12, w.tuner->block(s.mapBlock)[0]);
    }
}

// The upgrade programs the ECU from the stored firmware, reports state 7, leaves the bus while
// it restarts, and comes back idle; the restarted ECU answers short records while it boots,
// then full ones with its new version.
TEST_F(States, EcuUpgradeProgramsTheEcuThenTheLiveTunerRestarts) {
    const ByteArray image = storeFirmware();
    send(cmd::kControl, cmd::kStartEcuUpgrade);
    EXPECT_EQ(3, state());
    const int64_t done = timings.reachEcuMs + timings.eraseEcuMs + 256 * timings.pageMs;
    waitUntil(done - 1);
    EXPECT_EQ(3, state());
    waitUntil(done);
    EXPECT_EQ(7, state());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), tuner->states().ecu()->flash().begin()));
    EXPECT_TRUE(tuner->states().ecu()->running());
    EXPECT_EQ(0xAA, ecuRecord()[0]);  // booting

    waitUntil(done + timings.rebootNoticeMs);
    EXPECT_EQ(-1, state());  // gone: the link is dead
    EXPECT_FALSE(link.isOpen());
    waitUntil(done + timings.rebootNoticeMs + timings.offBusMs - 1);
    EXPECT_EQ(kNotOpened, OpenLiveTuner(link));
    waitUntil(done + timings.rebootNoticeMs + timings.offBusMs);
    ASSERT_EQ(kOpened, OpenLiveTuner(link));
    EXPECT_EQ(0, state());
    const ByteArray record = ecuRecord();
    EXPECT_EQ(0x55, record[0]);
    EXPECT_NE(0x0230, record[4] << 8 | record[5]);  // no longer the old firmware
}

// A handle opened before the restart stays dead once the Live Tuner is back.
TEST_F(States, AHandleFromBeforeTheRestartStaysDead) {
    storeFirmware();
    send(cmd::kControl, cmd::kStartEcuUpgrade);
    std::unique_ptr<SerialPort> old = std::move(link.serialHandle);
    waitUntil(60'000);
    const unsigned char frame[64] = {0x40, 0x00, 0, 0, 0, 34};
    EXPECT_FALSE(old->write(frame, sizeof frame));
    unsigned char buffer[64];
    EXPECT_EQ(-1, old->read(buffer, sizeof buffer));
    // The dead handle does not keep the port from being opened.
    EXPECT_EQ(kOpened, OpenLiveTuner(link));
    EXPECT_EQ(0, state());
}

TEST_F(States, UpgradeFailsWithoutEcuOrStoredFirmware) {
    struct Case {
        const char* name;
        std::function<void(sim::LiveTunerSim&)> setup;
        bool store;
        int outcome;
    };
    const std::vector<Case> cases = {
        {"no ECU", [](sim::LiveTunerSim& t) { t.states().connectEcu(nullptr); }, true, 8},
        {"ECU refuses programming",
         [](sim::LiveTunerSim& t) { t.states().ecu()->refuseProgrammingMode(true); }, true, 6},
        {"no firmware stored", [](sim::LiveTunerSim&) {}, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatesWorld s;
        c.setup(*s.tuner);
        const std::vector<uint8_t> program =
            s.tuner->states().ecu() ? s.tuner->states().ecu()->flash() : std::vector<uint8_t>{};
        if (c.store) s.storeFirmware();
        s.send(cmd::kControl, cmd::kStartEcuUpgrade);
        s.waitUntil(s.timings.reachEcuMs);
        EXPECT_EQ(c.outcome, s.state());
        // The ECU runs on with the program it had.
        if (sim::EcuSim* ecu = s.tuner->states().ecu()) {
            EXPECT_EQ(program, ecu->flash());
            EXPECT_TRUE(ecu->running());
        }
        // The remote button acknowledges the failure.
        s.send(cmd::kControl, cmd::kRemoteButtonPress);
        EXPECT_EQ(0, s.state());
    }
}

TEST_F(States, FaultsKeepTheLiveTunerSilentOrTheEcuBusy) {
    tuner->states().silentInState(2);
    send(cmd::kControl, cmd::kDeleteLogs);
    EXPECT_EQ(-1, state());
    waitUntil(timings.deleteMs);
    EXPECT_EQ(0, state());

    EXPECT_EQ(0x55, ecuRecord()[0]);
    tuner->states().ecuAlwaysBusy(true);
    const ByteArray busy = ecuRecord();
    EXPECT_EQ(0xAA, busy[0]);
    EXPECT_EQ(ByteArray(55 - 34, 0xFF), ByteArray(busy.begin() + 34, busy.end()));
    tuner->states().connectEcu(nullptr);
    EXPECT_EQ(ByteArray(55, 0xFF), ecuRecord());
}

// Live records come in the kind full diagnostics are set to; a status request gets the one
// record after it full. The live tune commands reach the engine behind the ECU.
TEST_F(States, LiveRecordsFollowFullDiagnosticsAndTheTuneReachesTheEngine) {
    auto live = [&] {
        ByteArray reply;
        uint16_t check = 0;
        EXPECT_EQ(kLinkOk, ExchangeCommand(link, cmd::kReadLiveRecord, 0, 0, 55, reply, check));
        return reply;
    };
    EXPECT_EQ(0xAA, live()[0]);
    EXPECT_EQ(0x55, ecuRecord()[0]);
    EXPECT_EQ(0xAA, live()[0]);
    send(cmd::kEcu, cmd::kFullDiagnosticsOn);
    EXPECT_EQ(0x55, live()[0]);
    send(cmd::kEcu, cmd::kFullDiagnosticsOff);
    EXPECT_EQ(0xAA, live()[0]);

    const sim::EngineModel& engine = tuner->states().engine();
    struct Step {
        uint8_t sub;
        int pw1, timing;
        bool stopped, adjustingTps;
    };
    const Step steps[] = {
        {cmd::kPw1Up, 1, 0, false, false},        {cmd::kPw1Up, 2, 0, false, false},
        {cmd::kPw1Down, 1, 0, false, false},      {cmd::kTimingUp, 1, 1, false, false},
        {cmd::kTimingDown, 1, 0, false, false},   {cmd::kTimingDown, 1, -1, false, false},
        {cmd::kResetTune, 0, 0, false, false},    {cmd::kTpsAdjustBegin, 0, 0, false, true},
        {cmd::kTpsAdjustEnd, 0, 0, false, false}, {cmd::kShutdownEcu, 0, 0, true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.sub));
        send(cmd::kEcu, s.sub);
        EXPECT_EQ(s.pw1, engine.pw1Adjust());
        EXPECT_EQ(s.timing, engine.timingAdjust());
        EXPECT_EQ(s.stopped, engine.stopped());
        EXPECT_EQ(s.adjustingTps, engine.adjustingTps());
    }
    // The stopped engine shows in the records, and the rider cranks it again a little later.
    std::vector<int> rpm;
    for (int second = 1; second <= 12; ++second) {
        waitUntil(clock.nowMs() + 1000);
        rpm.push_back(ReadBe16(live().data() + LogRecord::kRpm));
    }
    EXPECT_EQ(0, rpm[2]);
    EXPECT_EQ(0, rpm[6]);
    EXPECT_GT(rpm[11], 900);
}
