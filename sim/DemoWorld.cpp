#include "sim/DemoWorld.h"

namespace dornick::sim {

DemoWorld& DemoWorld::instance() {
    static DemoWorld world;
    return world;
}

DemoWorld::DemoWorld() : liveTuner_(std::make_shared<LiveTunerSim>()) {
    bus_.attachSerial(liveTuner_, kLiveTunerHardwareId, "/dev/ttyACM0");
}

}  // namespace dornick::sim
