#pragma once
// Headless user interface on virtual time, plus a bus with one simulated Live Tuner.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/headless/HeadlessUi.h"
#include "sim/LiveTunerSim.h"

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

    // The message boxes shown, as "title|text|flags".
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const ui::PromptRecord& p : ui.prompts())
            if (p.kind == ui::PromptRecord::Message)
                out.push_back(p.title + "|" + p.text + "|" + std::to_string(p.flags));
        return out;
    }
};

struct LiveTunerFixture : ::testing::Test, LiveTunerWorld {
    explicit LiveTunerFixture(sim::LiveTunerGeometry geometry = {}) : LiveTunerWorld(geometry) {}
};

}  // namespace dornick::test
