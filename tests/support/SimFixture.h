#pragma once
// Headless user interface on virtual time, plus a bus with one simulated Live Tuner. A test
// fails when its Live Tuner was sent a frame a real one would refuse.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/headless/HeadlessUi.h"
#include "sim/LiveTunerSim.h"
#include "support/Prompts.h"

namespace dornick::test {

// Fails the running test for every frame `tuner` refused. Tests that send wrong frames on
// purpose take the errors they expect with takeProtocolErrors() first.
inline void ExpectNoProtocolErrors(const sim::LiveTunerSim& tuner) {
    for (const std::string& error : tuner.protocolErrors())
        ADD_FAILURE() << "the simulated Live Tuner refused a frame: " << error;
}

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
    ~LiveTunerWorld() {
        setDeviceBus(previousBus);
        ExpectNoProtocolErrors(*tuner);
    }

    std::vector<std::string> boxes() const { return MessageBoxes(ui); }
};

struct LiveTunerFixture : ::testing::Test, LiveTunerWorld {
    explicit LiveTunerFixture(sim::LiveTunerGeometry geometry = {}) : LiveTunerWorld(geometry) {}
};

}  // namespace dornick::test
