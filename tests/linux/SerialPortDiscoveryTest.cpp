// Finding and opening the Live Tuner's serial port among the ttys of a fake sysfs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include "device/DeviceLinks.h"
#include "linux/LineSpeed.h"
#include "linux/MockDevices.h"
#include "platform/devices/DeviceBus.h"

namespace dornick {
namespace {

using test::MockDevices;
using test::ReadExactly;

const test::UsbIds kLiveTuner{"03eb", "2044", "0001"};

class SerialPortDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override { setDeviceBus(nullptr); }
    MockDevices devices_;
};

// Which port OpenLiveTuner took: the bytes of a write arrive at that port's device end.
bool receives(MockDevices& devices, const std::string& node, LiveTunerLink& links) {
    const uint8_t probe[4] = {0xA5, 0x5A, 0x00, 0xFF};
    EXPECT_TRUE(links.serialHandle->write(probe, sizeof probe));
    return ReadExactly(devices.deviceEnd(node), sizeof probe, 200) ==
           std::vector<uint8_t>(probe, probe + sizeof probe);
}

TEST_F(SerialPortDiscoveryTest, ListsUsbPortsWithTheirHardwareId) {
    devices_.addPlainSerial("ttyS0");
    devices_.addUsbSerial("ttyACM0", kLiveTuner);
    devices_.addUsbSerial("ttyUSB0", {"0403", "6001", "0600"});

    const std::vector<SerialPortInfo> ports = linuxDeviceBus().listSerialPorts();

    ASSERT_EQ(ports.size(), 2u);  // the built-in UART has no USB parent
    EXPECT_EQ(ports[0].hardwareId, "USB\\VID_03EB&PID_2044&REV_0001");
    EXPECT_EQ(ports[0].path, "/dev/ttyACM0");
    EXPECT_EQ(ports[1].hardwareId, "USB\\VID_0403&PID_6001&REV_0600");
    EXPECT_EQ(ports[1].path, "/dev/ttyUSB0");
    // The USB port: the name of the USB device the tty hangs on.
    EXPECT_EQ(ports[0].usbPort, "1-1");
    EXPECT_EQ(ports[1].usbPort, "1-2");
}

TEST_F(SerialPortDiscoveryTest, OpensTheLiveTunerFromLowerCaseSysfsIds) {
    devices_.addUsbSerial("ttyUSB0", {"0403", "6001", "0600"});
    const std::string node = devices_.addUsbSerial("ttyACM0", {"03eb", "2044", "0001"});
    LiveTunerLink links;

    ASSERT_EQ(OpenLiveTuner(links), 1);

    EXPECT_EQ(links.liveTunerOutSize, 64);
    EXPECT_EQ(links.liveTunerInSize, 64);
    EXPECT_TRUE(receives(devices_, node, links));
}

TEST_F(SerialPortDiscoveryTest, OtherRevisionIsNotTheLiveTuner) {
    devices_.addUsbSerial("ttyACM0", {"03eb", "2044", "0002"});
    LiveTunerLink links;
    EXPECT_EQ(OpenLiveTuner(links), 0);
    EXPECT_FALSE(links.serialHandle);
}

TEST_F(SerialPortDiscoveryTest, FirstOfTwoLiveTunersWins) {
    const std::string first = devices_.addUsbSerial("ttyACM0", kLiveTuner);
    devices_.addUsbSerial("ttyACM1", kLiveTuner);
    LiveTunerLink links;
    ASSERT_EQ(OpenLiveTuner(links), 1);
    EXPECT_TRUE(receives(devices_, first, links));
}

TEST_F(SerialPortDiscoveryTest, PortHeldByAnotherProgramIsSkipped) {
    const std::string held = devices_.addUsbSerial("ttyACM0", kLiveTuner);
    const std::string free = devices_.addUsbSerial("ttyACM1", kLiveTuner);
    // Another program holding the port with a lock, as terminal programs do.
    const int other = ::open(held.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    LiveTunerLink links;
    ASSERT_EQ(OpenLiveTuner(links), 1);
    EXPECT_TRUE(receives(devices_, free, links));

    // With the only Live Tuner held, there is none to open, and the link says which one was
    // there and who holds it.
    LiveTunerLink second;
    EXPECT_EQ(OpenLiveTuner(second, std::string("1-1")), 0);
    EXPECT_EQ(held, second.node);
    EXPECT_EQ(EWOULDBLOCK, second.openError);
    const std::optional<std::string> holder = linuxDeviceBus().holderOf(held);
    ASSERT_TRUE(holder.has_value());
    EXPECT_NE(std::string::npos, holder->find(std::to_string(::getpid()))) << *holder;
    ::close(other);
}

TEST_F(SerialPortDiscoveryTest, OpenedPortIsRaw8N1At256000Baud) {
    const std::string node = devices_.addUsbSerial("ttyACM0", kLiveTuner);
    devices_.passIoctlsThrough(node);
    LiveTunerLink links;
    ASSERT_EQ(OpenLiveTuner(links), 1);

    // Read back through the other end: termios calls there act on the pair's line.
    const int end = devices_.deviceEnd(node, false);
    termios tio{};
    ASSERT_EQ(::tcgetattr(end, &tio), 0);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(test::ReadLineSpeed(end), 256000u);
}

}  // namespace
}  // namespace dornick
