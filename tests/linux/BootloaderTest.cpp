// Finding the Live Tuner's bootloader among hidraw devices, and its reports through the node (a
// pty whose device end plays the bootloader).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <numeric>

#include "device/BootloaderLink.h"
#include "linux/MockDevices.h"
#include "linux/PtyRead.h"
#include "platform/devices/DeviceBus.h"
#include "platform/devices/linux/LinuxHidDevice.h"

namespace dornick {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Vendor-defined, 130 bytes out, no report ids.
const Bytes kOut130 = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
                       0x00, 0x75, 0x08, 0x96, 0x82, 0x00, 0x09, 0x01, 0x91, 0x02, 0xC0};

BootloaderPacket Numbered() {
    BootloaderPacket packet;
    std::iota(packet.begin(), packet.end(), 3);
    packet[0] = 0;
    packet[1] = 0;
    return packet;
}

Bytes Report(const BootloaderPacket& packet) {
    Bytes report = {0};
    report.insert(report.end(), packet.begin(), packet.end());
    return report;
}

class BootloaderNode : public ::testing::Test {
protected:
    void SetUp() override { setDeviceBus(nullptr); }
    void TearDown() override { link_.close(); }
    test::MockDevices devices_;
    BootloaderLink link_;
};

TEST_F(BootloaderNode, IsFoundByVendorAndProductWhateverItsVersion) {
    for (const char* version : {"0000", "0100", "ffff"}) {
        SCOPED_TRACE(version);
        test::MockDevices devices;
        devices.addUsbHid("hidraw0", {"03eb", "2066", "0100"}, kOut130);
        // A descriptor that does not parse is no reason to pass the bootloader over.
        const std::string node = devices.addUsbHid("hidraw1", {"03eb", "2067", version}, {0x26});
        const int device = devices.deviceEnd(node);
        ASSERT_EQ(kOpened, OpenBootloader(link_));
        ASSERT_EQ(kReportSent, WriteBootloaderReport(link_, Numbered(), 1000));
        EXPECT_EQ(Report(Numbered()), test::ReadExactly(device, 131, 1000));
        link_.close();
    }
}

TEST_F(BootloaderNode, NothingButOtherDevicesMeansNoBootloader) {
    devices_.addUsbHid("hidraw0", {"0925", "1234", "0001"}, kOut130);
    devices_.addUsbHid("hidraw1", {"03eb", "2066", "0100"}, kOut130);
    EXPECT_EQ(kNotOpened, OpenBootloader(link_));
    EXPECT_EQ(nullptr, FindBootloader());
}

TEST_F(BootloaderNode, AReportTheDeviceDoesNotTakeFailsWithinItsTimeOut) {
    const std::string node = devices_.addUsbHid("hidraw0", {"03eb", "2067", "0100"}, kOut130);
    devices_.deviceEnd(node);
    ASSERT_EQ(kOpened, OpenBootloader(link_));
    // The device end reads nothing: once the line's buffer is full, a report cannot go out.
    bool refused = false;
    for (int i = 0; i < 10000 && !refused; ++i) {
        const auto start = Clock::now();
        refused = WriteBootloaderReport(link_, Numbered(), 50) == kReportNotSent;
        if (refused) {
            EXPECT_LT(Clock::now() - start, milliseconds(1000));
        }
    }
    EXPECT_TRUE(refused);
}

// A packet whose writer gave up before the kernel had it never reaches the device, not even
// once the device takes reports again: an update that stopped sends nothing behind its back.
TEST(BootloaderStuckWrite, APacketGivenUpNeverArrives) {
    int device = -1;
    int line = -1;
    termios raw{};
    ::cfmakeraw(&raw);
    ASSERT_EQ(::openpty(&device, &line, nullptr, &raw, nullptr), 0);
    BootloaderLink link;
    // A blocking descriptor, as hidraw's write() is.
    link.bootloaderHandle = std::make_unique<LinuxHidDevice>(UniqueFd(line), false);

    // More than the line holds while the device end reads nothing: write() takes part of it
    // and blocks in the kernel.
    const Bytes stuck(256 * 1024, 0x11);
    EXPECT_FALSE(link.bootloaderHandle->write(stuck.data(), stuck.size(), 300));
    const auto start = Clock::now();
    EXPECT_EQ(kReportNotSent, WriteBootloaderReport(link, Numbered(), 250));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, milliseconds(250));
    EXPECT_LT(took, milliseconds(750));
    link.close();

    // The device takes reports again: only the stuck write arrives.
    const Bytes got = linuxtest::ReadUntilClosed(device, milliseconds(5000));
    ::close(device);
    EXPECT_EQ(stuck.size(), got.size());
}

}  // namespace
}  // namespace dornick
