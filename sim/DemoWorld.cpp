#include "sim/DemoWorld.h"

#include "sim/DemoLogs.h"

namespace dornick::sim {

DemoWorld& DemoWorld::instance() {
    static DemoWorld world;
    return world;
}

DemoWorld::DemoWorld() : liveTuner_(std::make_shared<LiveTunerSim>()) {
    bus_.attachSerial(liveTuner_, kLiveTunerHardwareId, "/dev/ttyACM0");
    // The pod with its ECU: a 64-byte vendor HID (65 with the report id), 1 ms each way. The
    // same ECU is behind the Live Tuner, as on a bench with both attached: what one programs,
    // the other finds.
    auto ecu = std::make_shared<EcuSim>();
    pod_ = std::make_shared<PodSim>(ecu);
    liveTuner_->states().connectEcu(ecu);
    bus_.attachHid(pod_, "/dev/hidraw0");
    // A few milliseconds per reply, as over a real USB serial link, so progress can be seen.
    liveTuner_->setLatencyMs(5);
    liveTuner_->loadLogPages(RecordedRidePages(liveTuner_->geometry().blockSize, 2024));
}

}  // namespace dornick::sim
