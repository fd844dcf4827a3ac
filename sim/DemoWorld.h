#pragma once
// The simulated devices of the demo mode: one Live Tuner with its bootloader, and the pod with
// its ECU, on a process-wide bus, so that what one operation writes the next one finds.
//
// DORNICK_SIMULATOR_LIVE_TUNER_FIRMWARE (a hexadecimal version such as 0x0100) starts the Live
// Tuner with that firmware instead of the current one, so that the automatic update can be
// seen; a value that is no such version is ignored. DORNICK_SIMULATOR_POD_FAULT names a fault
// of the simulated pod (see PodSim::setFault), so that what the library does about it can be
// seen through the library alone.
#include <memory>

#include "sim/LiveTunerSim.h"
#include "sim/LiveTunerUsb.h"
#include "sim/PodSim.h"
#include "sim/SimulatorBus.h"

namespace dornick::sim {

// The USB ports the units hang on: the Live Tuner (with its bootloader) and the pod.
inline constexpr const char* kDemoLiveTunerPort = "1-1";
inline constexpr const char* kDemoPodPort = "1-2";

inline constexpr const char* kDemoFirmwareVariable = "DORNICK_SIMULATOR_LIVE_TUNER_FIRMWARE";
inline constexpr const char* kDemoPodFaultVariable = "DORNICK_SIMULATOR_POD_FAULT";

// The Live Tuner firmware version DORNICK_SIMULATOR_LIVE_TUNER_FIRMWARE asks for, when it names
// one.
bool DemoFirmwareFromEnvironment(uint16_t& version);

class DemoWorld {
public:
    static DemoWorld& instance();

    SimulatorBus& bus() { return bus_; }
    LiveTunerSim& liveTuner() { return *liveTuner_; }
    LiveTunerUsb& liveTunerUsb() { return *usb_; }
    PodSim& pod() { return *pod_; }

private:
    DemoWorld();

    SimulatorBus bus_;
    std::shared_ptr<LiveTunerSim> liveTuner_;
    std::shared_ptr<LiveTunerUsb> usb_;
    std::shared_ptr<PodSim> pod_;
};

}  // namespace dornick::sim
