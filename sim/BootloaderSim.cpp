/*
 * Simulates the bootloader on the simulated bus. open() hands out handles that share ownership of
 * the simulator, and each write on a handle goes to receive(). receive() charges process-clock
 * time, records the report and passes a taken report to act(). act() checks the framing and offset
 * order, erases memory on a session's first data packet, copies each packet in, and on the end
 * packet tags the flashed version, leaves the bus and calls onRestart. Counters set through the
 * fault setters stop or unplug the device after a number of accepted data packets.
 */
#include "sim/BootloaderSim.h"

#include <algorithm>

#include "device/BootloaderLink.h"
#include "device/BootloaderPacket.h"
#include "platform/Clock.h"

namespace dornick::sim {

namespace {

// Created only by open() after openHandles_ was raised. The destructor lowers the count again, so
// openHandles_ follows the live handles.
class BootloaderHandle final : public HidDevice {
public:
    explicit BootloaderHandle(std::shared_ptr<BootloaderSim> sim) : sim_(std::move(sim)) {}
    ~BootloaderHandle() override { sim_->handleClosed(); }
    bool write(const uint8_t* report, size_t length, int timeoutMs) override {
        return sim_->receive(report, length, timeoutMs);
    }
    // The bootloader sends no input reports.
    long read(uint8_t*, size_t, int timeoutMs) override {
        // The whole time-out passes and no bytes come back while present. Once the device is gone,
        // -1 tells the reader.
        clock().sleep(std::max(timeoutMs, 0));
        return sim_->present() ? 0 : -1;
    }

private:
    std::shared_ptr<BootloaderSim> sim_;
};

// A data packet is a full-size report with id 0 whose offset is not the end marker. End packets
// and malformed reports are charged page time, never erase time.
bool IsDataPacket(const uint8_t* report, size_t length) {
    return length == kBootloaderReportSize && report[0] == 0 &&
           PacketOffset(report + 1) != kBootloaderEndOffset;
}

}  // namespace

BootloaderSim::BootloaderSim(size_t programBytes) : memory_(programBytes, 0xFF) {}

void BootloaderSim::loadApplication(const std::vector<unsigned char>& image) {
    std::fill(memory_.begin(), memory_.end(), 0xFF);
    std::copy_n(image.begin(), std::min(image.size(), memory_.size()), memory_.begin());
    applicationValid_ = true;
}

void BootloaderSim::eraseApplication() {
    std::fill(memory_.begin(), memory_.end(), 0xFF);
    applicationValid_ = false;
    flashedVersion_.reset();
}

void BootloaderSim::appearAt(int64_t ms) {
    onBus_ = true;
    appearAtMs_ = ms;
    // A fresh session: its first data packet must be at offset 0 and erases memory first.
    nextOffset_ = -1;
}

void BootloaderSim::leave() {
    onBus_ = false;
}

void BootloaderSim::setTakeMs(int firstPacketMs, int laterPacketMs) {
    eraseMs_ = firstPacketMs;
    pageMs_ = laterPacketMs;
}

bool BootloaderSim::present() const {
    return plugged_ && onBus_ && clock().nowMs() >= appearAtMs_;
}

HidDeviceInfo BootloaderSim::info() const {
    HidDeviceInfo info;
    info.vendorId = kBootloaderVendorId;
    info.productId = kBootloaderProductId;
    info.versionNumber = version_;
    // One vendor-defined output report of 130 bytes, no input report.
    info.inputReportLength = 0;
    info.outputReportLength = static_cast<uint16_t>(kBootloaderReportSize);
    info.capabilitiesKnown = true;
    return info;
}

std::unique_ptr<HidDevice> BootloaderSim::open() {
    if (!present()) return nullptr;
    // Incremented before the max, so mostOpenHandles_ counts this handle too.
    mostOpenHandles_ = std::max(mostOpenHandles_, ++openHandles_);
    return std::make_unique<BootloaderHandle>(shared_from_this());
}

bool BootloaderSim::receive(const uint8_t* report, size_t length, int timeoutMs) {
    Clock& c = clock();
    // A device that left the bus fails the write at once.
    if (!present()) return false;
    BootloaderReport seen{std::vector<uint8_t>(report, report + length), c.nowMs(), false};
    const bool data = IsDataPacket(report, length);
    // Only a session's first data packet costs the erase time. With the defaults and a 500 ms
    // writer time-out, that packet needs 600 ms, so it is not taken; the writer sleeps 500 ms and
    // gets false.
    const int takesMs = !data ? pageMs_ : (nextOffset_ < 0 ? eraseMs_ : pageMs_);
    // Once stuck, every later report times out the same way until plugIn() clears it.
    if (stuck_ || takesMs > timeoutMs) {
        // The writer gave up before the device took it: it never arrives.
        c.sleep(std::max(timeoutMs, 0));
        reports_.push_back(std::move(seen));
        return false;
    }
    c.sleep(takesMs);
    seen.taken = true;
    reports_.push_back(std::move(seen));
    // The report counts as taken and stays recorded even when act() refuses it; the refusal shows
    // only in protocolErrors_.
    const bool acted = act(reports_.back().bytes);
    if (data && acted) {
        // Only data packets that act() accepted count down. The > 0 guard leaves -1 as "off" and
        // stops at 0: with stopAfter_ 2 the second accepted packet sets stuck_.
        if (stopAfter_ > 0 && --stopAfter_ == 0) stuck_ = true;
        if (unplugAfter_ > 0 && --unplugAfter_ == 0) plugged_ = false;
    }
    return true;
}

bool BootloaderSim::act(const std::vector<uint8_t>& report) {
    if (report.size() != kBootloaderReportSize) {
        refuse("a report of " + std::to_string(report.size()) + " bytes, expected " +
               std::to_string(kBootloaderReportSize));
        return false;
    }
    if (report[0] != 0) {
        refuse("report id " + std::to_string(report[0]) + ", expected 0");
        return false;
    }
    const uint16_t offset = PacketOffset(report.data() + 1);
    const uint8_t* bytes = report.data() + 3;
    if (offset == kBootloaderEndOffset) {
        // An end packet with data is recorded as an error but still restarts the device.
        if (std::any_of(bytes, bytes + kBootloaderPacketData, [](uint8_t b) { return b != 0; }))
            refuse("an end packet with data");
        // A session that wrote packets leaves an application that starts only when whole.
        if (nextOffset_ >= 0) {
            // Validity now rests on finding a version tag in memory. A session that wrote no
            // packet leaves validity and version as they were.
            flashedVersion_ = TaggedFirmwareVersion(memory_);
            applicationValid_ = flashedVersion_.has_value();
        }
        nextOffset_ = -1;
        onBus_ = false;
        if (onRestart) onRestart();
        return true;
    }
    // The first packet must be at 0 and each later one right after the last. With 128-byte
    // packets, one at 0 makes 128 the next expected.
    const long expected = nextOffset_ < 0 ? 0 : nextOffset_;
    if (offset != expected) {
        refuse("a packet at offset " + std::to_string(offset) + ", expected " +
               std::to_string(expected));
        return false;
    }
    // Checked before copying so the copy never runs past program memory.
    if (offset + kBootloaderPacketData > memory_.size()) {
        refuse("a packet at offset " + std::to_string(offset) + ", past the end of the " +
               std::to_string(memory_.size()) + "-byte program memory");
        return false;
    }
    // Erasing waits until the first packet is accepted, so a refused first packet leaves the old
    // application intact.
    if (nextOffset_ < 0) {
        std::fill(memory_.begin(), memory_.end(), 0xFF);
        applicationValid_ = false;
        flashedVersion_.reset();
    }
    std::copy_n(bytes, kBootloaderPacketData, memory_.begin() + offset);
    nextOffset_ = offset + static_cast<long>(kBootloaderPacketData);
    return true;
}

}  // namespace dornick::sim
