#pragma once
// Headless user interface on virtual time, plus a bus with one simulated Live Tuner.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/headless/HeadlessUi.h"
#include "sim/LiveTunerSim.h"
#include "support/Prompts.h"

namespace dornick::test {

struct LiveTunerWorld {
    VirtualClock clock;
    ui::HeadlessUi ui{clock};
    sim::SimulatorBus bus;
    std::shared_ptr<sim::LiveTunerSim> tuner;

    DeviceBus* previousBus;

    explicit LiveTunerWorld(sim::LiveTunerGeometry geometry = {})
        : tuner(std::make_shared<sim::LiveTunerSim>(geometry)), previousBus(setDeviceBus(&bus)) {
        bus.attachSerial(tuner, sim::kLiveTunerHardwareId, "/dev/ttyACM0");
    }
    ~LiveTunerWorld() { setDeviceBus(previousBus); }

    std::vector<std::string> boxes() const { return MessageBoxes(ui); }
};

struct LiveTunerFixture : ::testing::Test, LiveTunerWorld {
    explicit LiveTunerFixture(sim::LiveTunerGeometry geometry = {}) : LiveTunerWorld(geometry) {}
};

}  // namespace dornick::test
