#pragma once
// Headless user interface on virtual time; a bus with a simulated Live Tuner that restarts
// into its bootloader and back, and room for a pod; a private data folder, with XDG_DATA_DIRS
// pointed into it for the installed Live Tuner firmware. A test fails when either device was
// sent something a real one would refuse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "api/DevicePresence.h"
#include "device/BootloaderLink.h"
#include "firmware/FirmwareWriter.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "sim/BootloaderSim.h"
#include "sim/LiveTunerFirmware.h"
#include "sim/LiveTunerUsb.h"
#include "sim/PodSim.h"
#include "support/Prompts.h"
#include "support/SimFixture.h"
#include "support/TempDir.h"

namespace dornick::test {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        had_ = std::getenv(name) != nullptr;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

struct UpdateWorld {
    TempDir home;
    ScopedEnv dataDirs{"XDG_DATA_DIRS", home.root() + "/share"};
    VirtualClock clock;
    ui::HeadlessUi ui{clock};
    sim::SimulatorBus bus;
    std::shared_ptr<sim::LiveTunerSim> tuner = std::make_shared<sim::LiveTunerSim>();
    std::shared_ptr<sim::BootloaderSim> boot;
    std::shared_ptr<sim::LiveTunerUsb> usb;
    std::shared_ptr<sim::PodSim> pod;
    DeviceBus* previousBus;

    explicit UpdateWorld(size_t programBytes = sim::kLiveTunerProgramBytes)
        : boot(std::make_shared<sim::BootloaderSim>(programBytes)),
          usb(std::make_shared<sim::LiveTunerUsb>(tuner, boot)),
          previousBus(setDeviceBus(&bus)) {
        usb->attachTo(bus, "/dev/ttyACM0", "/dev/hidraw1");
        api::ResetProbeMemory();
    }
    ~UpdateWorld() {
        ProcessBootloaderLink().close();
        setDeviceBus(previousBus);
        api::ResetProbeMemory();
        ExpectNoProtocolErrors(*tuner);
        for (const std::string& error : boot->protocolErrors())
            ADD_FAILURE() << "the simulated bootloader refused a report: " << error;
    }

    void attachPod() {
        pod = std::make_shared<sim::PodSim>();
        bus.attachHid(pod, "/dev/hidraw0");
    }
    // A firmware file for `image` below the test's folder; its path.
    std::string dud(const ByteArray& image, const std::string& name = "fw/lt.dud") const {
        return home.file(name, WriteFirmwareText(image, {32, false}));
    }
    // The installed firmware file, in the folder XDG_DATA_DIRS names.
    std::string install(const ByteArray& image) const {
        return dud(image, "share/Quorvane/LiveTuner.dud");
    }
    std::vector<std::string> boxes() const { return MessageBoxes(ui); }
    // The data packets the bootloader saw (taken or not), as their offsets.
    std::vector<int> packetOffsets() const {
        std::vector<int> out;
        for (const sim::BootloaderReport& r : boot->reports())
            if (PacketOffset(r.bytes.data() + 1) != kBootloaderEndOffset)
                out.push_back(PacketOffset(r.bytes.data() + 1));
        return out;
    }
    // Frames the Live Tuner took that tell it to restart into its bootloader.
    size_t restartsSent() const {
        size_t n = 0;
        for (const sim::ReceivedFrame& f : tuner->frames()) n += f.command == 0x70 && f.sub == 0x60;
        return n;
    }
    // Step timers started, as "id/period", in order.
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const ui::TimerStart& t : ui.timerStarts())
            out.push_back(std::to_string(t.timerId) + "/" + std::to_string(t.periodMs));
        return out;
    }
};

// `count` copies of `step`, appended to `steps`.
inline void Repeat(std::vector<std::string>& steps, const std::string& step, size_t count) {
    steps.insert(steps.end(), count, step);
}

}  // namespace dornick::test
