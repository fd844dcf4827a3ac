#pragma once
// A simulated Live Tuner bootloader: a USB HID device (0x03EB:0x2067) that takes 131-byte
// output reports, each a packet of a 16-bit offset (least significant byte first) and 128
// bytes for its program memory, and restarts on the end packet (offset 0xFFFF). The first
// packet of a session erases the application first and takes its time; each later one is
// written as a page. Reports a real bootloader would not act on are recorded as protocol
// errors and ignored. Taking a report costs time on the process clock; a report the device
// would take later than the writer's time-out is not taken at all.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/LiveTunerFirmware.h"
#include "sim/SimulatorBus.h"

namespace dornick::sim {

// One output report as the bootloader saw it.
struct BootloaderReport {
    std::vector<uint8_t> bytes;
    int64_t atMs = 0;
    // Taken by the device; false when the writer's time-out ran out first.
    bool taken = false;
};

class BootloaderSim : public SimHidDevice, public std::enable_shared_from_this<BootloaderSim> {
public:
    // Erasing 28 KiB of application takes about half a second; a page write a few ms.
    static constexpr int kDefaultEraseMs = 600;
    static constexpr int kDefaultPageMs = 6;

    explicit BootloaderSim(size_t programBytes = kLiveTunerProgramBytes);

    // --- device state -------------------------------------------------------------------
    const std::vector<unsigned char>& memory() const { return memory_; }
    // Program memory as if flashed with `image` (the rest erased), the application valid.
    void loadApplication(const std::vector<unsigned char>& image);
    // Program memory erased: no application to start.
    void eraseApplication();
    // Whether the application in memory may be started: not erased, or written in full since
    // and tagged with a version.
    bool applicationValid() const { return applicationValid_; }
    // The version of the firmware written in the last session, when it was tagged.
    std::optional<uint16_t> flashedVersion() const { return flashedVersion_; }
    const std::vector<BootloaderReport>& reports() const { return reports_; }
    const std::vector<std::string>& protocolErrors() const { return protocolErrors_; }
    std::vector<std::string> takeProtocolErrors() { return std::exchange(protocolErrors_, {}); }
    // Handles open now, and the most ever open at once.
    int openHandles() const { return openHandles_; }
    int mostOpenHandles() const { return mostOpenHandles_; }

    // --- presence on the bus -------------------------------------------------------------
    // On the bus from `ms` on (process clock), until it leaves or is unplugged.
    void appearAt(int64_t ms);
    void leave();
    void setVersion(uint16_t version) { version_ = version; }
    // Milliseconds to take the first packet of a session (erase included) and each later one.
    void setTakeMs(int firstPacketMs, int laterPacketMs);
    // Runs when the end packet was taken and the bootloader left the bus to restart.
    std::function<void()> onRestart;

    // --- faults -------------------------------------------------------------------------
    // After `packets` more taken packets the device takes no report any more.
    void stopTakingAfter(int packets) { stopAfter_ = packets; }
    // After `packets` more taken packets the device is gone from the bus.
    void unplugAfterPackets(int packets) { unplugAfter_ = packets; }
    void unplug() { plugged_ = false; }
    // Plugged in again: the device starts afresh, faults that came about cleared.
    void plugIn() {
        plugged_ = true;
        stuck_ = false;
        nextOffset_ = -1;
    }
    bool plugged() const { return plugged_; }

    // --- SimHidDevice -------------------------------------------------------------------
    bool present() const override;
    HidDeviceInfo info() const override;
    std::unique_ptr<HidDevice> open() override;

    // Used by the handle.
    bool receive(const uint8_t* report, size_t length, int timeoutMs);
    void handleClosed() { --openHandles_; }

private:
    // What taking `report` does to the device; false when a real bootloader would ignore it.
    bool act(const std::vector<uint8_t>& report);
    void refuse(const std::string& why) { protocolErrors_.push_back(why); }

    std::vector<unsigned char> memory_;
    bool applicationValid_ = true;
    std::optional<uint16_t> flashedVersion_;
    // The offset the next data packet of this session must carry; -1: none taken yet.
    long nextOffset_ = -1;
    std::vector<BootloaderReport> reports_;
    std::vector<std::string> protocolErrors_;
    int64_t appearAtMs_ = 0;
    bool onBus_ = true;
    bool plugged_ = true;
    uint16_t version_ = 0x0100;
    int eraseMs_ = kDefaultEraseMs;
    int pageMs_ = kDefaultPageMs;
    int stopAfter_ = -1;
    int unplugAfter_ = -1;
    bool stuck_ = false;
    int openHandles_ = 0;
    int mostOpenHandles_ = 0;
};

}  // namespace dornick::sim
