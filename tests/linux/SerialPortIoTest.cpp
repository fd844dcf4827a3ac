// Reads and writes on an open serial port: the device end of a pty plays the Live Tuner.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <numeric>
#include <thread>

#include "linux/MockDevices.h"
#include "platform/devices/DeviceBus.h"
#include "platform/devices/linux/LinuxSerialPort.h"

namespace dornick {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class SerialPortIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string node = devices_.addUsbSerial("ttyACM0", {"03eb", "2044", "0001"});
        port_ = linuxDeviceBus().openSerialPort(node);
        ASSERT_TRUE(port_);
        device_ = devices_.deviceEnd(node);
    }
    void deviceSends(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(::write(device_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    test::MockDevices devices_;
    std::unique_ptr<SerialPort> port_;
    int device_ = -1;
};

TEST_F(SerialPortIoTest, WrittenBytesArriveUnchanged) {
    // Every byte value, including those a cooked line would swallow or translate.
    std::vector<uint8_t> frame(256);
    std::iota(frame.begin(), frame.end(), 0);
    ASSERT_TRUE(port_->write(frame.data(), frame.size()));
    EXPECT_EQ(test::ReadExactly(device_, frame.size(), 1000), frame);
}

TEST_F(SerialPortIoTest, ReadWithNothingArrivingTimesOutEmpty) {
    uint8_t buffer[64];
    const auto start = Clock::now();
    EXPECT_EQ(port_->read(buffer, sizeof buffer), 0);
    const auto took = Clock::now() - start;
    // About 1 + 64 ms: bounded, and not a poll that returns at once.
    EXPECT_GE(took, milliseconds(1));
    EXPECT_LT(took, milliseconds(1000));
}

TEST_F(SerialPortIoTest, ReadGetsWhatArrivedInOrder) {
    std::vector<uint8_t> reply(64);
    std::iota(reply.begin(), reply.end(), 0x80);
    deviceSends(reply);
    std::vector<uint8_t> got(64, 0xFF);
    ASSERT_EQ(port_->read(got.data(), got.size()), 64);
    EXPECT_EQ(got, reply);
}

TEST_F(SerialPortIoTest, PiecesThatFollowEachOtherAreJoined) {
    deviceSends({1, 2, 3, 4, 5, 6, 7, 8});
    deviceSends({9, 10, 11, 12});
    std::vector<uint8_t> got(12);
    ASSERT_EQ(port_->read(got.data(), got.size()), 12);
    EXPECT_EQ(got, std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(SerialPortIoTest, ReadEndsWhenTheLineFallsSilent) {
    // The read could wait about a second in all, but stops soon after the first piece; the
    // second piece is left for the next read.
    deviceSends({1, 2, 3, 4});
    std::thread late([this] {
        std::this_thread::sleep_for(milliseconds(300));
        const uint8_t more[4] = {5, 6, 7, 8};
        (void)!::write(device_, more, sizeof more);
    });
    std::vector<uint8_t> got(1000, 0xFF);
    const long n = port_->read(got.data(), got.size());
    late.join();
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 4),
              std::vector<uint8_t>({1, 2, 3, 4}));
    ASSERT_EQ(port_->read(got.data(), 4), 4);
    EXPECT_EQ(got[0], 5);
}

TEST(SerialPortGone, ReadAndWriteFailWhenTheDeviceGoesAway) {
    int device = -1;
    int line = -1;
    char name[256];
    ASSERT_EQ(::openpty(&device, &line, name, nullptr, nullptr), 0);
    ::close(line);
    std::unique_ptr<SerialPort> port = OpenLinuxSerialPort(name);
    ASSERT_TRUE(port);
    ::close(device);  // unplugged

    uint8_t buffer[16];
    EXPECT_EQ(port->read(buffer, sizeof buffer), -1);
    EXPECT_FALSE(port->write(buffer, sizeof buffer));
}

TEST(SerialPortGone, MissingNodeDoesNotOpen) {
    EXPECT_FALSE(OpenLinuxSerialPort("/dev/ttyACM-not-there"));
}

}  // namespace
}  // namespace dornick
