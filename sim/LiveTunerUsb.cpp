/*
 * Models how the bus sees a simulated Live Tuner on USB: a mode (firmware, bootloader, off)
 * decides whether the firmware's serial device is present. Ports opened while the firmware runs
 * are wrapped, so that each frame the tuner accepts is checked for the restart-into-bootloader
 * command. The bootloader's restart callback returns the device to firmware, or back to the
 * bootloader when no valid application is present. All timing reads the process clock.
 */
#include "sim/LiveTunerUsb.h"

#include "device/LiveTunerProtocol.h"
#include "platform/Clock.h"
#include "sim/LiveTunerFirmware.h"

namespace dornick::sim {

namespace {

// The firmware the device was delivered with.
constexpr size_t kDeliveredFirmwareSize = 24000;

// The serial device while the firmware runs; it fails once the device has left the bus.
class UsbSerialPort final : public SerialPort {
public:
    UsbSerialPort(std::shared_ptr<LiveTunerUsb> usb, std::unique_ptr<SerialPort> port)
        : usb_(std::move(usb)), port_(std::move(port)) {}
    // A frame counts as taken only when the write succeeded and the tuner's protocol error list
    // did not grow during it, so a refused restart command restarts nothing.
    bool write(const uint8_t* data, size_t length) override {
        if (!usb_->present()) return false;
        const size_t refused = usb_->tuner().protocolErrors().size();
        if (!port_->write(data, length)) return false;
        if (usb_->tuner().protocolErrors().size() == refused) usb_->frameTaken(data, length);
        return true;
    }
    // A port opened before a restart returns -1 once the device is gone.
    long read(uint8_t* data, size_t length) override {
        if (!usb_->present()) return -1;
        return port_->read(data, length);
    }

private:
    std::shared_ptr<LiveTunerUsb> usb_;
    std::unique_ptr<SerialPort> port_;
};

}  // namespace

LiveTunerUsb::LiveTunerUsb(std::shared_ptr<LiveTunerSim> tuner,
                           std::shared_ptr<BootloaderSim> bootloader)
    : tuner_(std::move(tuner)), bootloader_(std::move(bootloader)) {
    bootloader_->loadApplication(
        MakeLiveTunerFirmware(kDeliveredFirmwareSize, tuner_->status().firmwareVersion, 1));
    bootloader_->leave();
    // The callback captures this, so the destructor clears it, because the shared bootloader may
    // outlive this object.
    bootloader_->onRestart = [this] { bootloaderRestarted(); };
}

LiveTunerUsb::~LiveTunerUsb() {
    bootloader_->onRestart = nullptr;
}

void LiveTunerUsb::attachTo(SimulatorBus& bus, const std::string& serialPath,
                            const std::string& hidPath, const std::string& usbPort) {
    bus.attachSerial(shared_from_this(), kLiveTunerHardwareId, serialPath, usbPort);
    bus.attachHid(bootloader_, hidPath, usbPort);
}

void LiveTunerUsb::setRestartMs(int toBootloaderMs, int toFirmwareMs) {
    toBootloaderMs_ = toBootloaderMs;
    toFirmwareMs_ = toFirmwareMs;
}

void LiveTunerUsb::startInBootloader() {
    bootloader_->eraseApplication();
    mode_ = Mode::Bootloader;
    bootloader_->appearAt(clock().nowMs());
}

void LiveTunerUsb::unplug() {
    plugged_ = false;
    bootloader_->unplug();
}

void LiveTunerUsb::plugIn() {
    plugged_ = true;
    bootloader_->plugIn();
    const int64_t now = clock().nowMs();
    // For example, plugged in at 5000 ms with the default 2000 ms, present() turns true at 7000
    // ms.
    if (bootloader_->applicationValid()) {
        mode_ = Mode::Firmware;
        firmwareAtMs_ = now + toFirmwareMs_;
        bootloader_->leave();
    } else {
        mode_ = Mode::Bootloader;
        bootloader_->appearAt(now + toBootloaderMs_);
    }
}

bool LiveTunerUsb::present() const {
    return plugged_ && mode_ == Mode::Firmware && clock().nowMs() >= firmwareAtMs_ &&
           tuner_->present();
}

std::unique_ptr<SerialPort> LiveTunerUsb::open() {
    if (!present()) return nullptr;
    std::unique_ptr<SerialPort> port = tuner_->open();
    if (!port) return nullptr;
    // The wrapper holds a shared_ptr to this object, which keeps it alive while any port is open.
    return std::make_unique<UsbSerialPort>(shared_from_this(), std::move(port));
}

void LiveTunerUsb::frameTaken(const uint8_t* frame, size_t length) {
    if (length >= 2 && frame[0] == cmd::kControl && frame[1] == cmd::kEnterBootloader)
        restartIntoBootloader();
}

void LiveTunerUsb::restartIntoBootloader() {
    ++restarts_;
    mode_ = Mode::Bootloader;
    // With the fault set, the bootloader is sent away instead of scheduled, so neither function is
    // on the bus.
    if (bootloaderNeverAppears_)
        bootloader_->leave();
    else
        bootloader_->appearAt(clock().nowMs() + toBootloaderMs_);
}

void LiveTunerUsb::bootloaderRestarted() {
    const int64_t now = clock().nowMs();
    // Only plugIn() takes the device out of Off.
    if (firmwareNeverReturns_) {
        mode_ = Mode::Off;
        return;
    }
    if (!bootloader_->applicationValid()) {
        bootloader_->appearAt(now + toBootloaderMs_);
        return;
    }
    mode_ = Mode::Firmware;
    firmwareAtMs_ = now + toFirmwareMs_;
    // An image without a version leaves the reported firmware version unchanged.
    if (const auto version = bootloader_->flashedVersion())
        tuner_->status().firmwareVersion = *version;
}

}  // namespace dornick::sim
