#pragma once
// One simulated Live Tuner on USB, as the bus sees it. While its firmware runs it is the serial
// device of a LiveTunerSim. Told to restart into its bootloader (0x70/0x60) it leaves the bus
// at once, and its HID bootloader appears about a second later. On the bootloader's end packet
// it restarts: into the firmware just written, which reports the version the image carries,
// or, when that firmware is not whole (an interrupted write, an image without a version), back
// into its bootloader.
#include <cstdint>
#include <memory>
#include <string>

#include "sim/BootloaderSim.h"
#include "sim/LiveTunerSim.h"
#include "sim/SimulatorBus.h"

namespace dornick::sim {

class LiveTunerUsb : public SimSerialDevice, public std::enable_shared_from_this<LiveTunerUsb> {
public:
    // From the restart command until the bootloader is on the bus, and from the end packet
    // until the firmware's serial device is.
    static constexpr int kDefaultToBootloaderMs = 1000;
    static constexpr int kDefaultToFirmwareMs = 2000;

    explicit LiveTunerUsb(
        std::shared_ptr<LiveTunerSim> tuner = std::make_shared<LiveTunerSim>(),
        std::shared_ptr<BootloaderSim> bootloader = std::make_shared<BootloaderSim>());
    ~LiveTunerUsb() override;

    // Attaches the serial function and the bootloader to `bus`, both on the USB port
    // `usbPort` (empty: a bus that cannot tell ports).
    void attachTo(SimulatorBus& bus, const std::string& serialPath = "/dev/ttyACM0",
                  const std::string& hidPath = "/dev/hidraw1", const std::string& usbPort = "1-1");

    LiveTunerSim& tuner() { return *tuner_; }
    BootloaderSim& bootloader() { return *bootloader_; }
    // Times the device was told to restart into its bootloader.
    int restartsIntoBootloader() const { return restarts_; }

    // --- timing -------------------------------------------------------------------------
    void setRestartMs(int toBootloaderMs, int toFirmwareMs);
    // The device sits in its bootloader from now on, with no firmware that starts.
    void startInBootloader();

    // --- faults -------------------------------------------------------------------------
    // After the restart command the bootloader never shows up.
    void bootloaderNeverAppears(bool never) { bootloaderNeverAppears_ = never; }
    // After the end packet nothing comes back on the bus.
    void firmwareNeverReturns(bool never) { firmwareNeverReturns_ = never; }
    // The whole device leaves the bus, and comes back: into its firmware when that is whole,
    // else into its bootloader.
    void unplug();
    void plugIn();

    // --- SimSerialDevice ----------------------------------------------------------------
    bool present() const override;
    std::unique_ptr<SerialPort> open() override;

    // Used by its port: a frame the firmware took.
    void frameTaken(const uint8_t* frame, size_t length);

private:
    enum class Mode { Firmware, Bootloader, Off };
    void restartIntoBootloader();
    void bootloaderRestarted();

    std::shared_ptr<LiveTunerSim> tuner_;
    std::shared_ptr<BootloaderSim> bootloader_;
    Mode mode_ = Mode::Firmware;
    int64_t firmwareAtMs_ = 0;
    bool plugged_ = true;
    int toBootloaderMs_ = kDefaultToBootloaderMs;
    int toFirmwareMs_ = kDefaultToFirmwareMs;
    bool bootloaderNeverAppears_ = false;
    bool firmwareNeverReturns_ = false;
    int restarts_ = 0;
};

}  // namespace dornick::sim
