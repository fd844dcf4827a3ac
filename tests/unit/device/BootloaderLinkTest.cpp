/*
 * Tests how the bootloader is found over HID, how it is opened and how reports are written to it.
 * Each test runs against a virtual clock and a simulated device bus. The fixture installs both on
 * construction; its destructor closes the link before restoring the previous bus and clock, so the
 * simulator sees every handle released. OpenBootloader searches the bus and keeps a single handle
 * in the link. WriteBootloaderReport sends a packet built by MakeDataPacket or MakeEndPacket and
 * waits on the virtual clock for the device to take it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "device/BootloaderLink.h"
#include "platform/Clock.h"
#include "sim/BootloaderSim.h"
#include "sim/PodSim.h"

using namespace dornick;

namespace {

struct Bootloader : ::testing::Test {
    VirtualClock clock;
    // Members are initialised in declaration order, so the clock exists before it is installed,
    // and the clock it replaces is kept for the destructor.
    Clock* previousClock = setClock(&clock);
    sim::SimulatorBus bus;
    DeviceBus* previousBus = setDeviceBus(&bus);
    BootloaderLink link;

    // The link is closed while the simulated bus is still installed; the globals are then restored
    // in the reverse order of installation.
    ~Bootloader() override {
        link.close();
        setDeviceBus(previousBus);
        setClock(previousClock);
    }
    std::shared_ptr<sim::BootloaderSim> attach(uint16_t version, const std::string& path) {
        auto b = std::make_shared<sim::BootloaderSim>();
        b->setVersion(version);
        bus.attachHid(b, path);
        return b;
    }
};

}  // namespace

TEST_F(Bootloader, IsFoundWhateverItsVersion) {
    // Every version, including 0 and 0xFFFF, must be accepted; detachAll gives each round an empty
    // bus.
    for (uint16_t version : {0x0000, 0x0100, 0x1234, 0xFFFF}) {
        SCOPED_TRACE(version);
        bus.detachAll();
        // A pod is attached on the lower node, so the search has to pass over it to reach the
        // bootloader.
        bus.attachHid(std::make_shared<sim::PodSim>(), "/dev/hidraw0");
        auto b = attach(version, "/dev/hidraw1");
        EXPECT_EQ(kOpened, OpenBootloader(link));
        EXPECT_EQ(1, b->openHandles());
        link.close();
    }
    // The pod alone is no bootloader.
    bus.detachAll();
    bus.attachHid(std::make_shared<sim::PodSim>(), "/dev/hidraw0");
    EXPECT_EQ(kNotOpened, OpenBootloader(link));
    // FindBootloader gives null when nothing on the bus is a bootloader.
    EXPECT_EQ(nullptr, FindBootloader());
}

TEST_F(Bootloader, ASecondOpenClosesTheFirstHandleFirst) {
    auto b = attach(0x0100, "/dev/hidraw1");
    ASSERT_EQ(kOpened, OpenBootloader(link));
    ASSERT_EQ(kOpened, OpenBootloader(link));
    EXPECT_EQ(1, b->openHandles());
    // mostOpenHandles is the peak count, so a value of 1 proves the old handle was closed before
    // the new one was opened.
    EXPECT_EQ(1, b->mostOpenHandles());
    // Gone from the bus: the old handle is closed all the same.
    b->leave();
    // The reopen fails because the device has left, yet the old handle is still closed.
    EXPECT_EQ(kNotOpened, OpenBootloader(link));
    EXPECT_EQ(0, b->openHandles());
}

TEST_F(Bootloader, AReportIsIdZeroThenThePacketUnchanged) {
    auto b = attach(0x0100, "/dev/hidraw1");
    ASSERT_EQ(kOpened, OpenBootloader(link));
    BootloaderPacket packet;
    // Bytes count up from 0 so that any shift or drop in the report shows. The first two bytes,
    // the offset field, are then cleared.
    std::iota(packet.begin(), packet.end(), 0);
    packet[0] = 0;
    packet[1] = 0;
    EXPECT_EQ(kReportSent, WriteBootloaderReport(link, packet, 3000));
    ASSERT_EQ(1u, b->reports().size());
    std::vector<uint8_t> expected = {0};
    expected.insert(expected.end(), packet.begin(), packet.end());
    EXPECT_EQ(expected, b->reports()[0].bytes);
    // The 130-byte packet plus the leading report id 0 makes 131 bytes.
    EXPECT_EQ(131u, expected.size());
}

TEST_F(Bootloader, AReportNeverTakenFailsOnceItsTimeOutPassed) {
    auto b = attach(0x0100, "/dev/hidraw1");
    // setTakeMs makes the simulated device slow to take the report, so the write must run into its
    // time-out.
    b->setTakeMs(60000, 60000);
    ASSERT_EQ(kOpened, OpenBootloader(link));
    const int64_t start = clock.nowMs();
    EXPECT_EQ(kReportNotSent, WriteBootloaderReport(link, MakeEndPacket(), 3000));
    // The virtual clock moved by exactly the time-out, so the write waited the full 3000 ms and no
    // longer.
    EXPECT_EQ(start + 3000, clock.nowMs());
    EXPECT_FALSE(b->reports().back().taken);
    // A closed link sends nothing and does not wait.
    link.close();
    EXPECT_EQ(kReportNotSent, WriteBootloaderReport(link, MakeEndPacket(), 3000));
    // The clock has not moved and no second report reached the device.
    EXPECT_EQ(start + 3000, clock.nowMs());
    EXPECT_EQ(1u, b->reports().size());
}

TEST(BootloaderPacketLayout, OffsetLowByteFirstAndErasedBytesPastTheImage) {
    std::vector<unsigned char> image(10000);
    // The pattern i*7 wraps at 256 and 7 shares no factor with 256, so any 256 consecutive image
    // bytes are all different.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 7);
    const BootloaderPacket at384 = MakeDataPacket(image, 384);
    // Offset 384 is 0x0180, stored low byte first: 0x80, then 0x01.
    EXPECT_EQ(0x80, at384[0]);
    EXPECT_EQ(0x01, at384[1]);
    EXPECT_TRUE(std::equal(at384.begin() + 2, at384.end(), image.begin() + 384));
    // The image ends 16 bytes into this packet.
    const BootloaderPacket last = MakeDataPacket(image, 9984);
    // 10000 - 9984 leaves 16 image bytes, which fill payload bytes 2 to 17; the remaining 112
    // bytes must be 0xFF.
    EXPECT_EQ(9984, PacketOffset(last.data()));
    EXPECT_TRUE(std::equal(last.begin() + 2, last.begin() + 18, image.begin() + 9984));
    EXPECT_TRUE(std::all_of(last.begin() + 18, last.end(), [](uint8_t b) { return b == 0xFF; }));
    const BootloaderPacket end = MakeEndPacket();
    // The end packet carries offset 0xFFFF and a payload of zeros.
    EXPECT_EQ(0xFFFF, PacketOffset(end.data()));
    EXPECT_TRUE(std::all_of(end.begin() + 2, end.end(), [](uint8_t b) { return b == 0; }));
}
