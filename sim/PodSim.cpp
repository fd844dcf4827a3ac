/*
 * Simulates the programming pod as a HID device. receive takes each output report, and handle
 * decodes it into a memory write, a memory read, an instruction passed to the ECU, or a reset
 * change. Answers go through reply into one ordered queue, which read drains by ready time. Writes
 * and reads sleep on the process clock to model bus latency. Fault settings (delays, drops, swaps,
 * garbage, lost reports, floods, silence, unplugging) act at these steps, counted by the running
 * reply number replies_.
 */
#include "sim/PodSim.h"

#include <algorithm>

#include "device/DeviceLinks.h"
#include "device/PodProtocol.h"
#include "platform/Clock.h"

namespace dornick::sim {

namespace {

using pod::kInstruction;
using pod::kMemoryRead;
using pod::kMemoryWrite;
using pod::kProgrammingEntry;
using pod::kRelease;

class PodHandle final : public HidDevice {
public:
    explicit PodHandle(std::shared_ptr<PodSim> pod) : pod_(std::move(pod)) {}
    // The timeout is ignored, because receive itself sleeps for the write latency.
    bool write(const uint8_t* report, size_t length, int) override {
        return pod_->receive(report, length);
    }
    long read(uint8_t* report, size_t length, int timeoutMs) override {
        return pod_->read(report, length, timeoutMs);
    }

private:
    std::shared_ptr<PodSim> pod_;
};

}  // namespace

PodSim::PodSim(std::shared_ptr<EcuSim> ecu) : ecu_(std::move(ecu)), memory_(kMemoryBytes, 0xFF) {}

void PodSim::setReportLengths(uint16_t input, uint16_t output) {
    inLength_ = input;
    outLength_ = output;
}

void PodSim::setLatencyMs(int writeMs, int replyMs) {
    writeLatencyMs_ = writeMs;
    replyLatencyMs_ = replyMs;
}

void PodSim::delayReplies(int replies, int delayMs, int count) {
    // Counts are relative to replies already made. For example, with 10 made, delayReplies(5, 300,
    // 2) delays replies 15 and 16 by 300 ms.
    delayFrom_ = replies_ + replies;
    delayUntil_ = delayFrom_ + count;
    delayMs_ = delayMs;
}

void PodSim::dropReplies(int replies, int every) {
    dropAt_ = replies_ + replies;
    dropEvery_ = every;
}

bool PodSim::setFault(const std::string& name) {
    // Faults start 300 replies from now. An unknown name changes nothing and returns false.
    constexpr int kAfter = 300;
    if (name == "one-reply")
        holdOneReplyOnly(true);
    else if (name == "late-reply")
        delayReplies(kAfter, 300);
    else if (name == "dropped-reply")
        dropReplies(kAfter);
    else if (name == "dropped-replies")
        dropReplies(kAfter, 500);
    else
        return false;
    return true;
}

HidDeviceInfo PodSim::info() const {
    HidDeviceInfo info;
    info.vendorId = kPodVendorId;
    info.productId = kPodProductId;
    info.versionNumber = version_;
    info.inputReportLength = inLength_;
    info.outputReportLength = outLength_;
    info.capabilitiesKnown = capabilitiesKnown_;
    return info;
}

std::unique_ptr<HidDevice> PodSim::open() {
    if (!present_) return nullptr;
    // A new handle discards replies still queued for an earlier one.
    pending_.clear();
    return std::make_unique<PodHandle>(shared_from_this());
}

bool PodSim::receive(const uint8_t* report, size_t length) {
    Clock& c = clock();
    // An interrupt-out transfer takes its time on the bus.
    int64_t takesMs = writeLatencyMs_;
    if (framePaced_) {
        // A host back from its last report later than it meant, by less than a frame, meets
        // the frame it aimed at; after a longer pause the frames start from now.
        const int64_t now = c.nowMs();
        // A negative frameMs_ means no frame yet. Example with 8 ms latency: a write at 100 ends
        // at 108. A write at 110 (by 116) ends at 116 after sleeping 6. A write at 130 (past 124)
        // starts over and ends at 138.
        if (frameMs_ < 0 || now > frameMs_ + writeLatencyMs_) frameMs_ = now;
        frameMs_ += writeLatencyMs_;
        takesMs = frameMs_ - now;
    }
    c.sleep(takesMs);
    // The latency is paid even for a report then refused for its length or an absent pod, and such
    // a report is not recorded.
    if (!present_ || length != outLength_) return false;
    std::vector<uint8_t> r(report, report + length);
    reports_.push_back({r, c.nowMs(), pending_.size()});
    // Its one reply buffer is taken: the report is lost.
    const bool lost = oneReplyOnly_ && !pending_.empty();
    // silentAfter_ counts the reports still answered. At 0, every later report is taken but
    // ignored; a negative value never silences.
    const bool silent = silentAfter_ == 0 || lost;
    if (silentAfter_ > 0) --silentAfter_;
    if (!silent) handle(r);
    // The report that brings unplugAfter_ to 0 is still handled before the pod vanishes.
    if (unplugAfter_ > 0 && --unplugAfter_ == 0) {
        present_ = false;
        pending_.clear();
    }
    return true;
}

void PodSim::handle(const std::vector<uint8_t>& r) {
    if (r.size() < 2 || r[0] != 0) return;
    const uint8_t command = r[1];
    const uint16_t address = r.size() >= 4 ? static_cast<uint16_t>((r[2] << 8) | r[3]) : 0;
    // A command of kMemoryWrite+1 to +4 writes that many bytes. Bytes missing from the report or
    // past memory are skipped.
    if (command > kMemoryWrite && command <= kMemoryWrite + 4) {
        const size_t n = command - kMemoryWrite;
        for (size_t i = 0; i < n && 4 + i < r.size(); ++i)
            if (address + i < memory_.size()) memory_[address + i] = r[4 + i];
    } else if (command > kMemoryRead && command <= kMemoryRead + 4) {
        // A read echoes the command and address and returns 0xFF past memory. A corrupt_ entry
        // flips the first data byte of that many reads of its address.
        const size_t n = command - kMemoryRead;
        std::vector<uint8_t> answer = {0, command, r[2], r[3]};
        for (size_t i = 0; i < n; ++i)
            answer.push_back(address + i < memory_.size() ? memory_[address + i] : 0xFF);
        auto it = corrupt_.find(address);
        if (it != corrupt_.end() && it->second > 0) {
            answer[4] ^= 0x5A;
            --it->second;
        }
        reply(std::move(answer));
    } else if (command == kInstruction && r.size() >= 6) {
        const std::array<uint8_t, 4> in = {r[2], r[3], r[4], r[5]};
        const std::array<uint8_t, 4> out = ecu_->transfer(in);
        // The checksum is the command plus the four sent bytes, modulo 256.
        const uint8_t sum = static_cast<uint8_t>(kInstruction + in[0] + in[1] + in[2] + in[3]);
        reply({0, out[0], out[1], out[2], out[3], sum});
    } else if (command == kRelease) {
        ecu_->releaseReset();
    } else if (command == kProgrammingEntry) {
        ecu_->holdReset();
    }
}

// A report that answers no request: its address echo and its sum both differ from `like`.
std::vector<uint8_t> PodSim::garbage(const std::vector<uint8_t>& like) const {
    // Inverting the address bytes and adding 0x80 to byte 5 makes both differ from the imitated
    // report.
    std::vector<uint8_t> g(inLength_, 0xA5);
    g[0] = 0;
    if (g.size() > 3 && like.size() > 3) {
        g[2] = static_cast<uint8_t>(~like[2]);
        g[3] = static_cast<uint8_t>(~like[3]);
    }
    if (g.size() > 5 && like.size() > 5) g[5] = static_cast<uint8_t>(like[5] + 0x80);
    return g;
}

void PodSim::reply(std::vector<uint8_t> report) {
    report.resize(inLength_, 0);
    // n is this reply's zero-based number, which the delay, drop and swap settings compare
    // against.
    const int64_t n = replies_++;
    int64_t ready = clock().nowMs() + replyLatencyMs_;
    if (n >= delayFrom_ && n < delayUntil_) ready += delayMs_;
    // Garbage is queued ahead of the reply, with the same ready time, even when the reply itself
    // is dropped.
    for (int i = 0; i < garbagePerReply_; ++i) queue(ready, garbage(report));
    const bool dropped =
        dropAt_ >= 0 &&
        (n == dropAt_ || (dropEvery_ > 0 && n > dropAt_ && (n - dropAt_) % dropEvery_ == 0));
    if (dropped) return;
    // Reply swapAt_ is held and queued right after the next reply, so the two arrive swapped.
    // queue raises its ready time to the later reply's.
    if (n == swapAt_) {
        held_ = {ready, std::move(report)};
        return;
    }
    queue(ready, std::move(report));
    if (swapAt_ >= 0 && n == swapAt_ + 1) queue(held_.readyMs, std::move(held_.bytes));
}

void PodSim::queue(int64_t readyMs, std::vector<uint8_t> report) {
    // One pipe: nothing overtakes a report that is late.
    if (!pending_.empty()) readyMs = std::max(readyMs, pending_.back().readyMs);
    // When the queue is full, the new report is lost.
    if (pending_.size() >= queueLimit_) return;
    pending_.push_back({readyMs, std::move(report)});
}

long PodSim::read(uint8_t* report, size_t length, int timeoutMs) {
    if (!present_) return -1;
    Clock& c = clock();
    const int64_t now = c.nowMs();
    const int64_t deadline = now + std::max(timeoutMs, 0);
    const bool replyInTime = !pending_.empty() && pending_.front().readyMs <= deadline;
    // In flood mode, when no reply is due within 1 ms, a read waits 1 ms and returns a report that
    // matches no request.
    if (flood_ && timeoutMs >= 1 && (!replyInTime || pending_.front().readyMs > now + 1)) {
        c.sleep(1);
        // Shaped after the reply the last request waits for, so that it matches nothing.
        std::vector<uint8_t> like =
            reports_.empty() ? std::vector<uint8_t>{} : reports_.back().bytes;
        if (like.size() > 5 && like[1] == kInstruction)
            like[5] = static_cast<uint8_t>(kInstruction + like[2] + like[3] + like[4] + like[5]);
        std::vector<uint8_t> g = garbage(like);
        const size_t n = std::min(length, g.size());
        std::copy(g.begin(), g.begin() + static_cast<long>(n), report);
        return static_cast<long>(n);
    }
    // When nothing is due by the deadline, the read waits out the whole timeout and returns 0.
    if (!replyInTime) {
        c.sleep(deadline - now);
        return 0;
    }
    if (pending_.front().readyMs > now) c.sleep(pending_.front().readyMs - now);
    std::vector<uint8_t> bytes = std::move(pending_.front().bytes);
    pending_.pop_front();
    // The reply is cut to the caller's buffer length.
    const size_t n = std::min(length, bytes.size());
    std::copy(bytes.begin(), bytes.begin() + static_cast<long>(n), report);
    return static_cast<long>(n);
}

}  // namespace dornick::sim
