#include "sim/DemoWorld.h"

#include <cstdlib>

#include "sim/DemoLogs.h"

namespace dornick::sim {

bool DemoFirmwareFromEnvironment(uint16_t& version) {
    const char* text = std::getenv(kDemoFirmwareVariable);
    if (!text || !*text) return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (*end != '\0' || value > 0xFFFF) return false;
    version = static_cast<uint16_t>(value);
    return true;
}

DemoWorld& DemoWorld::instance() {
    static DemoWorld world;
    return world;
}

DemoWorld::DemoWorld() : liveTuner_(std::make_shared<LiveTunerSim>()) {
    uint16_t version = 0;
    if (DemoFirmwareFromEnvironment(version)) liveTuner_->status().firmwareVersion = version;
    // The Live Tuner, and its bootloader once it restarts into it.
    usb_ = std::make_shared<LiveTunerUsb>(liveTuner_);
    usb_->attachTo(bus_, "/dev/ttyACM0", "/dev/hidraw1", kDemoLiveTunerPort);
    // The pod with its ECU: a 64-byte vendor HID (65 with the report id), 1 ms each way. The
    // same ECU is behind the Live Tuner, as on a bench with both attached: what one programs,
    // the other finds.
    auto ecu = std::make_shared<EcuSim>();
    pod_ = std::make_shared<PodSim>(ecu);
    pod_->setFramePaced(true);
    if (const char* fault = std::getenv(kDemoPodFaultVariable); fault && *fault)
        pod_->setFault(fault);
    liveTuner_->states().connectEcu(ecu);
    bus_.attachHid(pod_, "/dev/hidraw0", kDemoPodPort);
    // A few milliseconds per reply, as over a real USB serial link, so progress can be seen.
    liveTuner_->setLatencyMs(5);
    liveTuner_->loadLogPages(RecordedRidePages(liveTuner_->geometry().blockSize, 2024));
    // Set to full diagnostics, as a tuner at the bench keeps it: the live stream fills every
    // field of the playback window.
    liveTuner_->status().state |= state::kFullDiagnosticsBit;
}

}  // namespace dornick::sim
