#pragma once
// A simulated Live Tuner: block memory with areas as its status record describes them, the
// frame protocol, running-CRC verification of chunked writes, block reads, and switchable
// faults. Replies become readable after a latency measured on the process clock and arrive in
// 64-byte packets a few milliseconds apart, as over USB. Frames a real Live Tuner would not
// accept are refused and recorded as protocol errors.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/LiveTunerProtocol.h"
#include "sim/LiveTunerFrames.h"
#include "sim/LiveTunerStates.h"
#include "sim/SimulatorBus.h"

namespace dornick::sim {

// Replies travel in packets of one report; a full-speed device with a single 64-byte endpoint
// buffer sends about one per 1 ms USB frame, and a busy host or hub spreads them further. The
// default gap is longer than the serial port's 1 ms read interval, so every reply longer than one
// packet arrives in pieces that a single read does not join.
inline constexpr int kReplyPacketSize = 64;
inline constexpr int kDefaultPacketGapMs = 2;

struct LiveTunerGeometry {
    uint16_t blockSize = 528;
    uint16_t blockCount = 4096;
    uint16_t mapBlock = 8;
    uint16_t mapNameBlock = 16;
    uint16_t ecuFirmwareBlock = 32;  // 128 blocks of 512 bytes, then the name block
    uint16_t logFirstBlock = 256;
    uint16_t logEndBlock = 4096;
};

class LiveTunerSim : public SimSerialDevice, public std::enable_shared_from_this<LiveTunerSim> {
public:
    explicit LiveTunerSim(LiveTunerGeometry geometry = {});
    ~LiveTunerSim() override;

    // --- device state -------------------------------------------------------------------
    LiveTunerStatus& status() { return status_; }
    const LiveTunerGeometry& geometry() const { return geometry_; }
    // One block of memory (blockSize bytes).
    std::vector<unsigned char>& block(uint16_t index);
    // `length` bytes of data written from `firstBlock` on, skipping each block's spare bytes.
    std::vector<unsigned char> blockData(uint16_t firstBlock, size_t length);
    // Writes `data` from `firstBlock` on as the block writer lays it out (each block's data
    // bytes, its spare bytes left as they are).
    void setBlockData(uint16_t firstBlock, const std::vector<unsigned char>& data);
    // Every frame written to the device, refused ones included.
    const std::vector<ReceivedFrame>& frames() const { return frames_; }
    // Frames a real Live Tuner would not accept, each named with what was wrong. The device
    // neither answers nor acts on them.
    const std::vector<std::string>& protocolErrors() const { return protocolErrors_; }
    std::vector<std::string> takeProtocolErrors() { return std::exchange(protocolErrors_, {}); }
    // Fills the log area with `pages` (whole blocks, as a .ltl file holds them after its
    // header) and moves the write pointer past them. False when they do not fit.
    bool loadLogPages(const std::vector<unsigned char>& pages);
    // Loads a .ltl file's pages; false when its page size is not this device's block size.
    bool loadLogFile(const std::string& path);
    void clearFrames() { frames_.clear(); }
    // What the device does by itself: its states, the ECU behind it, their timings and faults.
    LiveTunerStates& states() { return *states_; }

    // --- faults -------------------------------------------------------------------------
    // The next `count` requests get no reply (-1: none ever again).
    void silence(int count) { silentReplies_ = count; }
    // The next `count` replies carry a wrong echo in byte 0.
    void wrongEcho(int count) { wrongEchoes_ = count; }
    // The CRC query of this block (absolute block number) answers a wrong value.
    void wrongCrcOnBlock(int block) { wrongCrcBlock_ = block; }
    // After `frames` more frames the device disappears from the bus.
    void unplugAfterFrames(int frames) { unplugAfter_ = frames; }
    void unplug() { present_ = false; }
    void plugIn() {
        present_ = true;
        unplugAfter_ = -1;
    }
    // Reads of this block (absolute block number) are never answered.
    void failReadOfBlock(int block) { failReadBlock_ = block; }
    // The cable is pulled for `ms` milliseconds, then plugged in again: handles open now stay
    // dead, and the port can be opened again once the device is back.
    void dropLink(int ms);
    // The next `count` live records arrive with a byte changed on the way: their CRC fails.
    void badRecords(int count) { badRecords_ = count; }
    // Milliseconds between a request and the first packet of its reply.
    void setLatencyMs(int ms) { latencyMs_ = ms; }
    // Milliseconds between two packets of one reply (0: all packets at once).
    void setPacketGapMs(int ms) { packetGapMs_ = ms; }
    // Another program holds the port: it cannot be opened.
    void setHeldElsewhere(bool held) { heldElsewhere_ = held; }

    // Hooks for behaviour beyond block transfers (live records, remote commands). A live
    // record hook takes the place of the ECU's records.
    std::function<std::vector<unsigned char>()> liveRecord;
    std::function<void(uint8_t command, uint8_t sub)> onCommand;

    // --- SimSerialDevice ----------------------------------------------------------------
    bool present() const override;
    std::unique_ptr<SerialPort> open() override;

    // Used by the port. One write is one frame, as one USB transfer.
    bool receive(const uint8_t* data, size_t length);
    // Follows the serial port's read rule on the process clock: returns when `length` bytes
    // arrived, 1 ms after a byte with no further byte, or 1 + `length` ms in all.
    long read(uint8_t* data, size_t length);
    void portClosed() { portOpen_ = false; }
    // The device leaves the bus (it restarts): every handle open on it is dead from now on, also
    // once it is back.
    void leaveBus();
    // Which of its times on the bus the device is in; a handle belongs to one of them.
    uint32_t generation() const { return generation_; }
    // Whether a handle opened at `generation` still reaches the device (brought up to the
    // clock first: it may have left meanwhile).
    bool reaches(uint32_t generation) const { return present() && generation == generation_; }

private:
    void handleFrame(const ReceivedFrame& f);
    void writeChunk(const ReceivedFrame& f);
    void crcQuery(const ReceivedFrame& f);
    void refuse(const ReceivedFrame& f, const std::string& why);
    void reply(const ReceivedFrame& request, const std::vector<unsigned char>& data,
               uint16_t check);

    LiveTunerGeometry geometry_;
    LiveTunerStatus status_;
    std::vector<std::vector<unsigned char>> memory_;
    struct Pending {
        int64_t readyMs;
        std::vector<unsigned char> bytes;
    };
    std::deque<Pending> output_;
    std::vector<ReceivedFrame> frames_;
    std::vector<std::string> protocolErrors_;
    uint16_t runningCrc_ = 0xFFFF;
    // A write transfer is open from its first chunk up to its last one; its CRC query follows.
    bool writeOpen_ = false;
    uint8_t writeArea_ = 0;
    int writeBlock_ = -1;
    size_t writePos_ = 0;
    bool present_ = true;
    bool portOpen_ = false;
    // Counts the times the device left the bus; a handle belongs to one of them.
    uint32_t generation_ = 0;
    std::unique_ptr<LiveTunerStates> states_;
    bool heldElsewhere_ = false;
    int silentReplies_ = 0;
    int wrongEchoes_ = 0;
    int wrongCrcBlock_ = -1;
    int failReadBlock_ = -1;
    int unplugAfter_ = -1;
    int64_t absentUntilMs_ = 0;
    int badRecords_ = 0;
    int latencyMs_ = 0;
    int packetGapMs_ = kDefaultPacketGapMs;
};

}  // namespace dornick::sim
