#pragma once
// A simulated pod: a USB HID programmer with a small map memory, answering memory writes and
// reads, and passing programming instructions to the ECU behind it.
//
// It takes one output report at a time at its own pace: write() returns once the pod has taken
// the report, a write latency later on the process clock (the host's writes wait, as USB flow
// control makes them). Replies become readable as input reports (byte 0 = report id 0) a reply
// latency later, in the order they were made. Input reports the host has not read wait in a
// bounded queue (64 by default, as hidraw keeps them); one that finds it full is lost.
//
// Faults: wrong read-backs, garbage reports, silence, unplugging; and what a pod may do to
// requests sent ahead of their replies: hold only one unread reply (a report that comes while
// one waits is lost), replies late, replies lost.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/EcuSim.h"
#include "sim/SimulatorBus.h"

namespace dornick::sim {

// One output report as the pod received it.
struct PodReport {
    std::vector<uint8_t> bytes;
    int64_t atMs = 0;
    // Input reports the host had not read yet when it came: with nothing else waiting, the
    // requests before it had all been answered.
    size_t unread = 0;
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
    // Reports go out on a steady clock of frames one write latency apart, as on USB: a host
    // that comes back from one report a little late (on the real clock, sleeps overshoot) does
    // not hold up the next by a whole frame. Off by default; the demo's pod has it.
    void setFramePaced(bool on) { framePaced_ = on; }
    // Input reports kept unread at most; more are lost.
    void setInputQueueLimit(size_t reports) { queueLimit_ = reports; }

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
    // The pod holds one unread reply at most: a report that comes while a reply waits unread
    // is lost (taken from the bus, never carried out).
    void holdOneReplyOnly(bool on) { oneReplyOnly_ = on; }
    // After `replies` more replies, the next `count` replies come `delayMs` late; the replies
    // after them keep their order and come behind them.
    void delayReplies(int replies, int delayMs, int count = 1);
    // After `replies` more replies, one reply is lost (its request is carried out); then one in
    // every `every` (0: that one only).
    void dropReplies(int replies, int every = 0);
    // After `replies` more replies, the next two come in each other's place.
    void swapReplies(int replies) { swapAt_ = replies_ + replies; }
    // Sets a fault by its name, for a pod that cannot be reached in-process (the demo mode of
    // the shared library): "one-reply", "late-reply" (one reply 300 ms late), "dropped-reply"
    // (one reply lost), "dropped-replies" (one in 500 lost); each after the 300th reply. False
    // for a name it does not know.
    bool setFault(const std::string& name);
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
    void queue(int64_t readyMs, std::vector<uint8_t> report);
    std::vector<uint8_t> garbage(const std::vector<uint8_t>& like) const;

    std::shared_ptr<EcuSim> ecu_;
    std::vector<uint8_t> memory_;
    std::vector<PodReport> reports_;
    struct Pending {
        int64_t readyMs = 0;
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
    size_t queueLimit_ = 64;
    bool framePaced_ = false;
    int64_t frameMs_ = -1;
    bool oneReplyOnly_ = false;
    // Replies made so far, and the faults by reply number.
    int64_t replies_ = 0;
    int64_t delayFrom_ = -1, delayUntil_ = -1;
    int delayMs_ = 0;
    int64_t dropAt_ = -1;
    int dropEvery_ = 0;
    int64_t swapAt_ = -1;
    Pending held_;
    int silentAfter_ = -1;
    int unplugAfter_ = -1;
    bool present_ = true;
};

}  // namespace dornick::sim
