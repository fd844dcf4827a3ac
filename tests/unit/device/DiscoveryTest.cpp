/*
 * Tests how a Live Tuner serial port is recognised by its hardware id and then opened.
 * IsLiveTunerHardwareId is checked on its own first. The Discovery fixture installs a simulated
 * bus and attaches ports with chosen ids, so the test can watch which port OpenLiveTuner picks.
 * SendCommand then shows which simulated device actually received traffic.
 */
#include <gtest/gtest.h>

#include "device/DeviceLinks.h"
#include "sim/LiveTunerSim.h"

using namespace dornick;

TEST(LiveTunerIdentity, MatchesTheThreeIdsInAnyCaseAndOrder) {
    struct Case {
        const char* id;
        bool match;
    };
    // All three parts must be present with exactly these values, but case and order do not matter.
    // A different revision, product or vendor, or an empty id, does not match.
    for (Case c : {Case{"USB\\VID_03EB&PID_2044&REV_0001", true},
                   Case{"usb\\vid_03eb&pid_2044&rev_0001", true},
                   Case{"REV_0001 PID_2044 VID_03EB", true},
                   Case{"USB\\VID_03EB&PID_2044&REV_0002", false},
                   Case{"USB\\VID_03EB&PID_2045&REV_0001", false},
                   Case{"USB\\VID_0925&PID_1234&REV_0001", false}, Case{"", false}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.match, IsLiveTunerHardwareId(c.id));
    }
    // Only the first 255 characters of an id count.
    EXPECT_FALSE(IsLiveTunerHardwareId(std::string(250, 'x') + "VID_03EB&PID_2044&REV_0001"));
}

namespace {
struct Discovery : ::testing::Test {
    sim::SimulatorBus bus;
    // The bus is installed for the test and reset to none when the test ends.
    Discovery() { setDeviceBus(&bus); }
    ~Discovery() override { setDeviceBus(nullptr); }
    std::shared_ptr<sim::LiveTunerSim> attach(const std::string& id, const std::string& path) {
        auto t = std::make_shared<sim::LiveTunerSim>();
        bus.attachSerial(t, id, path);
        return t;
    }
};
}  // namespace

TEST_F(Discovery, FirstMatchingPortThatOpensWins) {
    attach("USB\\VID_1234&PID_5678&REV_0001", "/dev/ttyUSB0");
    auto wrongRevision = attach("USB\\VID_03EB&PID_2044&REV_0002", "/dev/ttyACM0");
    auto held = attach("usb\\vid_03eb&pid_2044&rev_0001", "/dev/ttyACM1");
    auto second = attach(sim::kLiveTunerHardwareId, "/dev/ttyACM2");
    auto third = attach(sim::kLiveTunerHardwareId, "/dev/ttyACM3");
    // This port matches the id but is held elsewhere, so it is skipped and the first usable match
    // is /dev/ttyACM2.
    held->setHeldElsewhere(true);

    LiveTunerLink links;
    // A result of 1 means a port was opened; the report sizes are then set to 64 in both
    // directions.
    ASSERT_EQ(1, OpenLiveTuner(links));
    EXPECT_EQ(64, links.liveTunerOutSize);
    EXPECT_EQ(64, links.liveTunerInSize);
    uint16_t check = 0;
    ASSERT_EQ(0, SendCommand(links, 0x70, 0x40, 0, 0, {}, check));
    // Only the chosen port sees the command: the port with the wrong revision and the later match
    // get nothing.
    EXPECT_TRUE(wrongRevision->frames().empty());
    EXPECT_EQ(1u, second->frames().size());
    EXPECT_TRUE(third->frames().empty());

    // Reopening closes the port first, so the same device is found again.
    ASSERT_EQ(1, OpenLiveTuner(links));
    ASSERT_EQ(0, SendCommand(links, 0x70, 0x48, 0, 0, {}, check));
    EXPECT_EQ(2u, second->frames().size());
}

TEST_F(Discovery, NothingAttachedLeavesTheLinkClosed) {
    attach("USB\\VID_03EB&PID_2044&REV_0002", "/dev/ttyACM0");
    LiveTunerLink links;
    // A result of 0 means nothing was opened, and the serial handle stays empty.
    EXPECT_EQ(0, OpenLiveTuner(links));
    EXPECT_FALSE(links.serialHandle);
}
