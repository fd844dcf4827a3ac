#pragma once
// Headless user interface on virtual time, a bus with one simulated pod and its ECU, and a
// private data folder for the backup store and firmware files. Pod links get the default
// window, whatever the environment says, unless a test sets another.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "device/PodLimits.h"
#include "device/PodWindow.h"
#include "platform/ui/headless/HeadlessUi.h"
#include "sim/PodSim.h"
#include "support/Prompts.h"
#include "support/TempDir.h"

namespace dornick::podtest {

// A fresh data folder (XDG_DATA_HOME) for the backup store and firmware files.
using TempDataHome = test::TempDir;

struct PodFixture : ::testing::Test {
    TempDataHome home;
    VirtualClock clock;
    ui::HeadlessUi ui{clock};
    sim::SimulatorBus bus;
    std::shared_ptr<sim::EcuSim> ecu = std::make_shared<sim::EcuSim>();
    std::shared_ptr<sim::PodSim> pod = std::make_shared<sim::PodSim>(ecu);

    DeviceBus* previousBus = setDeviceBus(&bus);

    PodFixture() {
        bus.attachHid(pod, "/dev/hidraw0");
        pod::SetWindowSize(pod::kDefaultWindow);
    }
    ~PodFixture() override {
        setDeviceBus(previousBus);
        pod::SetWindowSize(0);
    }

    // A fresh pod and ECU in place of the ones attached.
    void replacePod() {
        ecu = std::make_shared<sim::EcuSim>();
        pod = std::make_shared<sim::PodSim>(ecu);
        bus.detachAll();
        bus.attachHid(pod, "/dev/hidraw0");
    }
    // The most input reports left unread when a report came: requests answered late or ahead.
    size_t mostUnread() const {
        size_t most = 0;
        for (const sim::PodReport& r : pod->reports()) most = std::max(most, r.unread);
        return most;
    }

    std::vector<std::string> boxes() const { return test::MessageBoxes(ui); }
    // Output reports with this command byte.
    size_t reportsWith(uint8_t command) const {
        size_t n = 0;
        for (const sim::PodReport& r : pod->reports())
            if (r.bytes.size() > 1 && r.bytes[1] == command) ++n;
        return n;
    }
};

}  // namespace dornick::podtest
