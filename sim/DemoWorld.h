#pragma once
// The simulated devices of the demo mode: one Live Tuner (and, as they exist, the pod with its
// ECU and the bootloader) on a process-wide bus, so that what one operation writes the next
// one finds.
#include <memory>

#include "sim/LiveTunerSim.h"
#include "sim/PodSim.h"
#include "sim/SimulatorBus.h"

namespace dornick::sim {

class DemoWorld {
public:
    static DemoWorld& instance();

    SimulatorBus& bus() { return bus_; }
    LiveTunerSim& liveTuner() { return *liveTuner_; }
    PodSim& pod() { return *pod_; }

private:
    DemoWorld();

    SimulatorBus bus_;
    std::shared_ptr<LiveTunerSim> liveTuner_;
    std::shared_ptr<PodSim> pod_;
};

}  // namespace dornick::sim
