#pragma once
// A simulated Live Tuner: block memory with areas as its status record describes them, the
// frame protocol, running-CRC verification of chunked writes, block reads, and switchable
// faults. Replies become readable after a latency measured on the process clock.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/LiveTunerProtocol.h"
#include "sim/SimulatorBus.h"

namespace dornick::sim {

// One frame as the simulator received it.
struct ReceivedFrame {
    uint8_t command = 0;
    uint8_t sub = 0;
    uint16_t address = 0;
    uint16_t length = 0;
    uint16_t check = 0;
    std::vector<unsigned char> bytes;  // the whole frame as written, padding included
    int64_t atMs = 0;
};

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

    // --- device state -------------------------------------------------------------------
    LiveTunerStatus& status() { return status_; }
    const LiveTunerGeometry& geometry() const { return geometry_; }
    // One block of memory (blockSize bytes).
    std::vector<unsigned char>& block(uint16_t index);
    // `length` bytes of data written from `firstBlock` on, skipping each block's spare bytes.
    std::vector<unsigned char> blockData(uint16_t firstBlock, size_t length);
    const std::vector<ReceivedFrame>& frames() const { return frames_; }
    // Fills the log area with `pages` (whole blocks, as a .ltl file holds them after its
    // header) and moves the write pointer past them. False when they do not fit.
    bool loadLogPages(const std::vector<unsigned char>& pages);
    // Loads a .ltl file's pages; false when its page size is not this device's block size.
    bool loadLogFile(const std::string& path);
    void clearFrames() { frames_.clear(); }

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
    void plugIn() { present_ = true; unplugAfter_ = -1; }
    // Reads of this block (absolute block number) are never answered.
    void failReadOfBlock(int block) { failReadBlock_ = block; }
    // Milliseconds between a request and its reply.
    void setLatencyMs(int ms) { latencyMs_ = ms; }
    // Another program holds the port: it cannot be opened.
    void setHeldElsewhere(bool held) { heldElsewhere_ = held; }

    // Hooks for behaviour beyond block transfers (live records, remote commands).
    std::function<std::vector<unsigned char>()> liveRecord;
    std::function<void(uint8_t command, uint8_t sub)> onCommand;

    // --- SimSerialDevice ----------------------------------------------------------------
    bool present() const override { return present_; }
    std::unique_ptr<SerialPort> open() override;

    // Used by the port.
    bool receive(const uint8_t* data, size_t length);
    long read(uint8_t* data, size_t length);
    void portClosed() { portOpen_ = false; }

private:
    void handleFrame(const ReceivedFrame& f);
    void reply(const ReceivedFrame& request, const std::vector<unsigned char>& data,
               uint16_t check);

    LiveTunerGeometry geometry_;
    LiveTunerStatus status_;
    std::vector<std::vector<unsigned char>> memory_;
    std::vector<unsigned char> input_;
    struct Pending {
        int64_t readyMs;
        std::vector<unsigned char> bytes;
    };
    std::deque<Pending> output_;
    std::vector<ReceivedFrame> frames_;
    uint16_t runningCrc_ = 0xFFFF;
    int writeBlock_ = -1;
    size_t writePos_ = 0;
    bool present_ = true;
    bool portOpen_ = false;
    bool heldElsewhere_ = false;
    int silentReplies_ = 0;
    int wrongEchoes_ = 0;
    int wrongCrcBlock_ = -1;
    int failReadBlock_ = -1;
    int unplugAfter_ = -1;
    int latencyMs_ = 0;
};

}  // namespace dornick::sim
