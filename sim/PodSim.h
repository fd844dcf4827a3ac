#pragma once
// A simulated pod: a USB HID programmer with a small map memory, answering memory writes and
// reads, and passing programming instructions to the ECU behind it. Output reports are taken
// by write(); replies become readable as input reports (byte 0 = report id 0) a latency later
// on the process clock. Faults: wrong read-backs, garbage reports, silence, unplugging.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "sim/EcuSim.h"
#include "sim/SimulatorBus.h"

namespace dornick::sim {

// One output report as the pod received it.
struct PodReport {
    std::vector<uint8_t> bytes;
    int64_t atMs = 0;
};

class PodSim : public SimHidDevice, public std::enable_shared_from_this<PodSim> {
public:
    static constexpr size_t kMemoryBytes = 4096;

    explicit PodSim(std::shared_ptr<EcuSim> ecu = std::make_shared<EcuSim>());

    // --- device state -------------------------------------------------------------------
    std::vector<uint8_t>& memory() { return memory_; }
    EcuSim& ecu() { return *ecu_; }
    const std::vector<PodReport>& reports() const { return reports_; }
    void clearReports() { reports_.clear(); }

    // --- identity and timing ------------------------------------------------------------
    // Report lengths with the report id byte counted (65/65 by default).
    void setReportLengths(uint16_t input, uint16_t output);
    void setVersion(uint16_t version) { version_ = version; }
    // The report descriptor cannot be read: the bus reports no capabilities.
    void setCapabilitiesKnown(bool known) { capabilitiesKnown_ = known; }
    // Time one output report takes to go out, and from its arrival to the reply.
    void setLatencyMs(int writeMs, int replyMs);

    // --- faults -------------------------------------------------------------------------
    // The next `times` memory reads of `address` answer data that differs from memory.
    void corruptReadBack(uint16_t address, int times) { corrupt_[address] = times; }
    // Before every reply, `count` input reports that match no request.
    void garbageBeforeReplies(int count) { garbagePerReply_ = count; }
    // Input reports that match nothing keep arriving, one per millisecond.
    void floodGarbage(bool on) { flood_ = on; }
    // After `reports` more output reports the pod takes reports but answers none
    // (0: from now on; -1: answers again).
    void stopAnsweringAfter(int reports) { silentAfter_ = reports; }
    // After `reports` more output reports the pod is gone from the bus.
    void unplugAfterReports(int reports) { unplugAfter_ = reports; }
    void unplug() { present_ = false; }
    void plugIn() {
        present_ = true;
        unplugAfter_ = -1;
    }

    // --- SimHidDevice -------------------------------------------------------------------
    bool present() const override { return present_; }
    HidDeviceInfo info() const override;
    std::unique_ptr<HidDevice> open() override;

    // Used by the handle.
    bool receive(const uint8_t* report, size_t length);
    long read(uint8_t* report, size_t length, int timeoutMs);

private:
    void handle(const std::vector<uint8_t>& r);
    void reply(std::vector<uint8_t> report);
    std::vector<uint8_t> garbage(const std::vector<uint8_t>& like) const;

    std::shared_ptr<EcuSim> ecu_;
    std::vector<uint8_t> memory_;
    std::vector<PodReport> reports_;
    struct Pending {
        int64_t readyMs;
        std::vector<uint8_t> bytes;
    };
    std::deque<Pending> pending_;
    std::map<uint16_t, int> corrupt_;
    uint16_t inLength_ = 65;
    uint16_t outLength_ = 65;
    uint16_t version_ = 0x0001;
    bool capabilitiesKnown_ = true;
    int writeLatencyMs_ = 1;
    int replyLatencyMs_ = 1;
    int garbagePerReply_ = 0;
    bool flood_ = false;
    int silentAfter_ = -1;
    int unplugAfter_ = -1;
    bool present_ = true;
};

}  // namespace dornick::sim
