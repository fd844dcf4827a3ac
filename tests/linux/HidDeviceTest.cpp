// Finding the pod among hidraw devices, and report I/O through its node (a pty whose device end
// plays the pod).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <numeric>

#include "device/DeviceLinks.h"
#include "device/PodLimits.h"
#include "device/PodProtocol.h"
#include "linux/MockDevices.h"
#include "linux/PtyRead.h"
#include "platform/devices/DeviceBus.h"
#include "platform/devices/linux/LinuxHidDevice.h"

namespace dornick {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const test::UsbIds kPod{"0925", "1234", "0001"};

// Vendor-defined, 64 bytes in and 64 out, no report ids.
const Bytes kVendor64 = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00,
                         0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x09, 0x01,
                         0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0};
// Report 1: 16 bytes in and out.
const Bytes kNumbered16 = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08,
                           0x95, 0x10, 0x09, 0x01, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02, 0xC0};

class HidDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { setDeviceBus(nullptr); }
    test::MockDevices devices_;
};

TEST_F(HidDeviceTest, ListsDevicesWithIdsAndReportLengths) {
    devices_.addUsbHid(
        "hidraw0", {"046d", "c52b", "1211"},
        {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x04, 0x81, 0x06, 0xC0});
    devices_.addUsbHid("hidraw1", kPod, kVendor64);
    devices_.addUsbHid("hidraw2", {"03eb", "2067", "0000"}, kNumbered16);

    const std::vector<HidDeviceInfo> found = linuxDeviceBus().listHidDevices();

    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].inputReportLength, 5);
    EXPECT_EQ(found[0].outputReportLength, 0);
    const HidDeviceInfo& pod = found[1];
    EXPECT_EQ(pod.path, "/dev/hidraw1");
    EXPECT_EQ(pod.vendorId, 0x0925);
    EXPECT_EQ(pod.productId, 0x1234);
    EXPECT_EQ(pod.versionNumber, 0x0001);
    EXPECT_TRUE(pod.capabilitiesKnown);
    EXPECT_EQ(pod.inputReportLength, 65);
    EXPECT_EQ(pod.outputReportLength, 65);
    EXPECT_EQ(found[2].vendorId, 0x03EB);
    EXPECT_EQ(found[2].productId, 0x2067);
    EXPECT_EQ(found[2].inputReportLength, 17);
}

TEST_F(HidDeviceTest, OpenPodTakesThePodWithItsReportLengths) {
    devices_.addUsbHid("hidraw0", {"03eb", "2067", "0001"}, kVendor64);
    devices_.addUsbHid("hidraw1", kPod, kVendor64);
    PodLink links;
    ASSERT_EQ(OpenPod(links), 1);
    EXPECT_EQ(links.podOutSize, 65);
    EXPECT_EQ(links.podInSize, 65);
}

TEST_F(HidDeviceTest, PodsThatDoNotQualifyAreNotTaken) {
    struct Case {
        const char* what;
        test::UsbIds ids;
        Bytes descriptor;
        bool withDescriptor;
    };
    const Case cases[] = {
        {"version 2", {"0925", "1234", "0002"}, kVendor64, true},
        {"garbage descriptor", kPod, {0x26, 0xFF}, true},
        {"no descriptor", kPod, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::MockDevices devices;
        devices.addUsbHid("hidraw0", c.ids, c.descriptor, c.withDescriptor);
        const std::vector<HidDeviceInfo> found = linuxDeviceBus().listHidDevices();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].capabilitiesKnown, c.withDescriptor && c.descriptor == kVendor64);
        PodLink links;
        EXPECT_EQ(OpenPod(links), 0);
        EXPECT_FALSE(links.hidHandle);
    }
}

class HidIoTest : public HidDeviceTest {
protected:
    void open(const Bytes& descriptor) {
        const std::string node = devices_.addUsbHid("hidraw0", kPod, descriptor);
        device_ = devices_.deviceEnd(node);
        hid_ = linuxDeviceBus().openHidDevice(node, OpenFor::Use);
        ASSERT_TRUE(hid_);
    }
    int device_ = -1;
    std::unique_ptr<HidDevice> hid_;
};

TEST_F(HidIoTest, WriteSendsTheReportIdFirst) {
    open(kVendor64);
    Bytes report(65, 0);
    report[1] = 0xFA;
    report[2] = 0x01;
    report[3] = 0x02;
    report[4] = 0x12;
    report[5] = 0x34;
    ASSERT_TRUE(hid_->write(report.data(), report.size(), 1000));
    EXPECT_EQ(test::ReadExactly(device_, report.size(), 1000), report);
}

TEST_F(HidIoTest, ReadPutsReportIdZeroBeforeAnUnnumberedReport) {
    open(kVendor64);
    Bytes sent(64);
    std::iota(sent.begin(), sent.end(), 1);
    ASSERT_EQ(::write(device_, sent.data(), sent.size()), 64);

    Bytes report(65, 0xEE);
    ASSERT_EQ(hid_->read(report.data(), report.size(), 1000), 65);
    EXPECT_EQ(report[0], 0);
    EXPECT_EQ(Bytes(report.begin() + 1, report.end()), sent);
}

TEST_F(HidIoTest, ReadKeepsTheIdOfANumberedReport) {
    open(kNumbered16);
    Bytes sent(17);
    std::iota(sent.begin(), sent.end(), 0);
    sent[0] = 0x01;
    ASSERT_EQ(::write(device_, sent.data(), sent.size()), 17);

    Bytes report(17, 0xEE);
    ASSERT_EQ(hid_->read(report.data(), report.size(), 1000), 17);
    EXPECT_EQ(report, sent);
}

TEST_F(HidIoTest, ReadWithNothingArrivingReturnsZeroAfterTheTimeOut) {
    open(kVendor64);
    Bytes report(65);
    const auto start = Clock::now();
    EXPECT_EQ(hid_->read(report.data(), report.size(), 20), 0);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, milliseconds(20));
    EXPECT_LT(took, milliseconds(1000));
}

TEST_F(HidIoTest, WriteTheDeviceDoesNotTakeFailsWithinItsTimeOut) {
    open(kVendor64);
    // The device end reads nothing: once the line's buffer is full, a report cannot go out.
    Bytes report(65, 0x42);
    report[0] = 0;
    bool refused = false;
    for (int i = 0; i < 10000 && !refused; ++i) {
        const auto start = Clock::now();
        refused = !hid_->write(report.data(), report.size(), 50);
        if (refused) {
            EXPECT_LT(Clock::now() - start, milliseconds(1000));
        }
    }
    EXPECT_TRUE(refused);
}

// hidraw's write() blocks in the kernel until the device takes the report. A report stuck
// there must not keep the ECU held in reset: the release goes out once the stuck write ends,
// also after the handle was closed; a report whose caller gave up before the kernel had it
// never goes out.
TEST(HidStuckWrite, ReleaseReachesTheDeviceOnceTheStuckWriteEnds) {
    int device = -1;
    int line = -1;
    termios raw{};
    ::cfmakeraw(&raw);
    ASSERT_EQ(::openpty(&device, &line, nullptr, &raw, nullptr), 0);
    PodLink links;
    // A blocking descriptor, as hidraw's write() is.
    links.hidHandle = std::make_unique<LinuxHidDevice>(UniqueFd(line), false);
    links.podOutSize = 65;
    links.podInSize = 65;

    // More than the line holds while the device end reads nothing: write() takes part of it
    // and blocks.
    const Bytes stuck(256 * 1024, 0x11);
    EXPECT_FALSE(links.hidHandle->write(stuck.data(), stuck.size(), 300));
    Bytes late(65, 0x22);
    late[0] = 0;
    EXPECT_FALSE(links.hidHandle->write(late.data(), late.size(), 50));
    const auto start = Clock::now();
    ReleaseEcu(links);
    EXPECT_LT(Clock::now() - start, milliseconds(pod::kWriteTimeoutMs + 500));
    links.close();  // the flash dialog ends

    // The device takes reports again.
    const Bytes got = linuxtest::ReadUntilClosed(device, milliseconds(5000));
    ::close(device);
    ASSERT_EQ(got.size(), stuck.size() + 65);
    EXPECT_TRUE(std::all_of(got.begin(), got.begin() + static_cast<long>(stuck.size()),
                            [](uint8_t b) { return b == 0x11; }));
    Bytes release(65, 0);
    release[1] = pod::kRelease;
    EXPECT_EQ(Bytes(got.end() - 65, got.end()), release);
}

// One program at a time writes a device: a second open for use is refused while the first
// holds it, names the holder, and an open only to look disturbs neither.
TEST_F(HidIoTest, ADeviceOpenForUseIsNoOtherOpensToUse) {
    open(kVendor64);
    const std::string node = "/dev/hidraw0";
    EXPECT_EQ("1-1", linuxDeviceBus().listHidDevices().at(0).usbPort);
    errno = 0;
    EXPECT_FALSE(linuxDeviceBus().openHidDevice(node, OpenFor::Use));
    EXPECT_EQ(EWOULDBLOCK, errno);
    EXPECT_TRUE(linuxDeviceBus().openHidDevice(node, OpenFor::Look));
    const std::optional<std::string> holder = linuxDeviceBus().holderOf(node);
    ASSERT_TRUE(holder.has_value());
    EXPECT_NE(std::string::npos, holder->find("(process " + std::to_string(::getpid()) + ")"))
        << *holder;
    hid_.reset();
    EXPECT_TRUE(linuxDeviceBus().openHidDevice(node, OpenFor::Use));
}

}  // namespace
}  // namespace dornick
