// The list of attached devices: every device of ours, in the order the operations look at
// them, and why one cannot be used.
#include <gtest/gtest.h>

#include <cerrno>

#include "device/DeviceInventory.h"
#include "sim/LiveTunerSim.h"
#include "sim/PodSim.h"

using namespace dornick;

TEST(DeviceInventory, ListsEveryDeviceWithWhyItCannotBeUsed) {
    sim::SimulatorBus bus;
    DeviceBus* previous = setDeviceBus(&bus);
    auto oldPod = std::make_shared<sim::PodSim>();
    oldPod->setVersion(0x0002);
    auto blindPod = std::make_shared<sim::PodSim>();
    blindPod->setCapabilitiesKnown(false);
    auto pod = std::make_shared<sim::PodSim>();
    auto held = std::make_shared<sim::LiveTunerSim>();
    auto tuner = std::make_shared<sim::LiveTunerSim>();
    tuner->status().firmwareVersion = 0x0100;
    bus.attachHid(oldPod, "/dev/hidraw0");
    bus.attachHid(blindPod, "/dev/hidraw1");
    bus.attachHid(pod, "/dev/hidraw2");
    bus.attachSerial(held, sim::kLiveTunerHardwareId, "/dev/ttyACM0");
    bus.attachSerial(tuner, sim::kLiveTunerHardwareId, "/dev/ttyACM1");
    // Another program holds the first Live Tuner's port, and writes the third pod.
    std::unique_ptr<SerialPort> holder = held->open();
    ASSERT_TRUE(holder);
    std::unique_ptr<HidDevice> writer = bus.openHidDevice("/dev/hidraw2", OpenFor::Use);
    ASSERT_TRUE(writer);

    const std::vector<AttachedDevice> found = ListAttachedDevices(Probe::kAskLiveTuner);
    ASSERT_EQ(5u, found.size());
    EXPECT_EQ("/dev/hidraw0", found[0].node);
    EXPECT_NE(std::string::npos, found[0].problem.find("its version is 0002"));
    EXPECT_NE(std::string::npos, found[1].problem.find("report descriptor"));
    // Seen without taking it from the program that writes it.
    EXPECT_NE(std::string::npos, found[2].problem.find("in use by another program"));
    EXPECT_TRUE(bus.holderOf("/dev/hidraw2").has_value());
    EXPECT_EQ(DeviceKind::LiveTuner, found[3].kind);
    EXPECT_EQ(EBUSY, found[3].openError);
    EXPECT_NE(std::string::npos, found[3].problem.find("in use by another program"));
    EXPECT_EQ("", found[4].problem);
    EXPECT_EQ(0x0100, found[4].firmwareVersion.value_or(0));
    EXPECT_EQ("1.0", LiveTunerFirmwareText(*found[4].firmwareVersion));

    // Listing alone opens nothing.
    const std::vector<AttachedDevice> listed = ListAttachedDevices(Probe::kListOnly);
    ASSERT_EQ(5u, listed.size());
    EXPECT_EQ("", listed[3].problem);
    EXPECT_TRUE(pod->reports().empty());
    // Once the writer closed it, the pod may be used.
    writer.reset();
    EXPECT_EQ("", ListAttachedDevices(Probe::kOpen)[2].problem);
    setDeviceBus(previous);
}

TEST(DeviceInventory, OpenProblemsSayWhatToDo) {
    EXPECT_NE(std::string::npos, OpenProblemText(EACCES).find("udev rules"));
    EXPECT_NE(std::string::npos, OpenProblemText(EPERM).find("may not open it"));
    EXPECT_NE(std::string::npos, OpenProblemText(EWOULDBLOCK).find("another program"));
    EXPECT_NE(std::string::npos,
              OpenProblemText(EWOULDBLOCK, "dornick (process 12)").find("dornick (process 12)"));
    EXPECT_NE(std::string::npos, OpenProblemText(ENODEV).find("went away"));
    EXPECT_NE(std::string::npos, OpenProblemText(EIO).find("Input/output error"));
}
