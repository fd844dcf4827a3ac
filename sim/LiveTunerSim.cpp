#include "sim/LiveTunerSim.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "device/Crc16.h"
#include "device/LiveTunerBlocks.h"
#include "platform/Clock.h"

namespace dornick::sim {

namespace {

class SimSerialPort final : public SerialPort {
public:
    explicit SimSerialPort(std::shared_ptr<LiveTunerSim> sim) : sim_(std::move(sim)) {}
    ~SimSerialPort() override { sim_->portClosed(); }
    bool write(const uint8_t* data, size_t length) override { return sim_->receive(data, length); }
    long read(uint8_t* data, size_t length) override { return sim_->read(data, length); }

private:
    std::shared_ptr<LiveTunerSim> sim_;
};

uint16_t word(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool isWriteChunk(uint8_t command) { return (command & 0xF9) == cmd::kWriteChunk; }
bool isReadBlock(uint8_t command) { return (command & 0xF9) == cmd::kReadBlock; }

}  // namespace

LiveTunerSim::LiveTunerSim(LiveTunerGeometry geometry)
    : geometry_(geometry),
      memory_(geometry.blockCount, std::vector<unsigned char>(geometry.blockSize, 0xFF)) {
    status_.firmwareVersion = kCurrentLiveTunerFirmware;
    status_.state = state::kIdle;
    status_.logEndBlock = geometry.logEndBlock;
    status_.blockSize = geometry.blockSize;
    status_.mapBlock = geometry.mapBlock;
    status_.mapNameBlock = geometry.mapNameBlock;
    status_.ecuFirmwareBlock = geometry.ecuFirmwareBlock;
    status_.logFirstBlock = geometry.logFirstBlock;
    status_.logWriteBlock = geometry.logFirstBlock;
}

std::vector<unsigned char>& LiveTunerSim::block(uint16_t index) {
    return memory_.at(index);
}

std::vector<unsigned char> LiveTunerSim::blockData(uint16_t firstBlock, size_t length) {
    std::vector<unsigned char> out;
    const size_t perBlock = geometry_.blockSize - kBlockOverhead;
    for (size_t b = firstBlock; out.size() < length && b < memory_.size(); ++b) {
        size_t n = std::min(perBlock, length - out.size());
        out.insert(out.end(), memory_[b].begin(), memory_[b].begin() + static_cast<long>(n));
    }
    return out;
}

bool LiveTunerSim::loadLogPages(const std::vector<unsigned char>& pages) {
    const size_t size = geometry_.blockSize;
    const size_t count = pages.size() / size;
    if (geometry_.logFirstBlock + count > std::min<size_t>(geometry_.logEndBlock, memory_.size()))
        return false;
    for (size_t k = 0; k < count; ++k)
        std::copy(pages.begin() + static_cast<long>(k * size),
                  pages.begin() + static_cast<long>((k + 1) * size),
                  memory_[geometry_.logFirstBlock + k].begin());
    status_.logWriteBlock = static_cast<uint16_t>(geometry_.logFirstBlock + count);
    return true;
}

bool LiveTunerSim::loadLogFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() < 2 || word(bytes.data()) != geometry_.blockSize) return false;
    return loadLogPages(std::vector<unsigned char>(bytes.begin() + 2, bytes.end()));
}

std::unique_ptr<SerialPort> LiveTunerSim::open() {
    if (!present_ || portOpen_ || heldElsewhere_) return nullptr;
    portOpen_ = true;
    input_.clear();
    output_.clear();
    return std::make_unique<SimSerialPort>(shared_from_this());
}

bool LiveTunerSim::receive(const uint8_t* data, size_t length) {
    if (!present_) return false;
    input_.insert(input_.end(), data, data + length);
    // Frames: a write chunk carries its payload and is at least one report long; every other
    // frame is one report.
    for (;;) {
        if (input_.size() < static_cast<size_t>(kFrameHeaderSize)) break;
        const uint16_t length16 = word(input_.data() + 4);
        size_t frameSize = kLiveTunerReportSize;
        if (isWriteChunk(input_[0]))
            frameSize = std::max<size_t>(kFrameHeaderSize + length16, kLiveTunerReportSize);
        if (input_.size() < frameSize) break;
        ReceivedFrame f;
        f.command = input_[0];
        f.sub = input_[1];
        f.address = word(input_.data() + 2);
        f.length = length16;
        f.check = word(input_.data() + 6);
        f.bytes.assign(input_.begin(), input_.begin() + static_cast<long>(frameSize));
        f.atMs = clock().nowMs();
        input_.erase(input_.begin(), input_.begin() + static_cast<long>(frameSize));
        frames_.push_back(f);
        handleFrame(frames_.back());
        if (unplugAfter_ > 0 && --unplugAfter_ == 0) {
            present_ = false;
            output_.clear();
            break;
        }
    }
    return true;
}

long LiveTunerSim::read(uint8_t* data, size_t length) {
    if (!present_) return -1;
    Clock& c = clock();
    const int64_t start = c.nowMs();
    const int64_t deadline = start + 1 + static_cast<int64_t>(length);
    if (output_.empty() || output_.front().readyMs > deadline) {
        c.sleep(deadline - start);
        return present_ ? 0 : -1;
    }
    if (output_.front().readyMs > start) c.sleep(output_.front().readyMs - start);
    size_t count = 0;
    while (count < length && !output_.empty() && output_.front().readyMs <= c.nowMs()) {
        Pending& p = output_.front();
        size_t n = std::min(length - count, p.bytes.size());
        std::copy(p.bytes.begin(), p.bytes.begin() + static_cast<long>(n), data + count);
        count += n;
        p.bytes.erase(p.bytes.begin(), p.bytes.begin() + static_cast<long>(n));
        if (p.bytes.empty()) output_.pop_front();
    }
    // A short read ends one quiet millisecond after the last byte.
    if (count < length) c.sleep(1);
    return static_cast<long>(count);
}

void LiveTunerSim::reply(const ReceivedFrame& request, const std::vector<unsigned char>& data,
                         uint16_t check) {
    if (silentReplies_ != 0) {
        if (silentReplies_ > 0) --silentReplies_;
        return;
    }
    std::vector<unsigned char> frame(
        std::max<size_t>(kFrameHeaderSize + data.size(), kLiveTunerReportSize), 0);
    std::copy(request.bytes.begin(), request.bytes.begin() + 4, frame.begin());
    frame[4] = static_cast<unsigned char>(data.size() >> 8);
    frame[5] = static_cast<unsigned char>(data.size() & 0xFF);
    frame[6] = static_cast<unsigned char>(check >> 8);
    frame[7] = static_cast<unsigned char>(check & 0xFF);
    std::copy(data.begin(), data.end(), frame.begin() + kFrameHeaderSize);
    if (wrongEchoes_ > 0) {
        --wrongEchoes_;
        frame[0] ^= 0xFF;
    }
    output_.push_back({clock().nowMs() + latencyMs_, std::move(frame)});
}

void LiveTunerSim::handleFrame(const ReceivedFrame& f) {
    const std::vector<unsigned char> payload(f.bytes.begin() + kFrameHeaderSize,
                                             f.bytes.begin() + kFrameHeaderSize + 
                                                 (isWriteChunk(f.command) ? f.length : 0));
    if (isWriteChunk(f.command)) {
        if (f.command & cmd::kFirstChunkFlag) {
            runningCrc_ = 0xFFFF;
            writeBlock_ = -1;
        }
        runningCrc_ = Crc16Update(runningCrc_, payload.data(), payload.size());
        if (f.address >= memory_.size()) return;
        std::vector<unsigned char>& b = memory_[f.address];
        if (writeBlock_ != f.address) {
            writeBlock_ = f.address;
            writePos_ = 0;
            std::fill(b.begin(), b.end(), 0xFF);
        }
        for (unsigned char byte : payload)
            if (writePos_ < b.size()) b[writePos_++] = byte;
        return;
    }
    if (f.command == cmd::kBlockCrcQuery) {
        uint16_t crc = runningCrc_;
        if (f.address == wrongCrcBlock_) crc ^= 0x5A5A;
        reply(f, std::vector<unsigned char>(f.length, 0), crc);
        return;
    }
    if (isReadBlock(f.command)) {
        if (f.address == failReadBlock_) return;
        std::vector<unsigned char> data(f.length, 0xFF);
        if (f.address < memory_.size()) {
            const auto& b = memory_[f.address];
            std::copy(b.begin(), b.begin() + std::min<long>(f.length, static_cast<long>(b.size())),
                      data.begin());
        }
        reply(f, data, f.check);
        return;
    }
    if (f.command == cmd::kGetStatus) {
        std::vector<unsigned char> data(kStatusRecordSize);
        EncodeStatus(status_, data.data());
        data.resize(f.length, 0);
        reply(f, data, 0);
        return;
    }
    if (f.command == cmd::kReadLiveRecord) {
        std::vector<unsigned char> data = liveRecord ? liveRecord() : std::vector<unsigned char>{};
        data.resize(f.length, 0xFF);
        reply(f, data, 0);
        return;
    }
    if (onCommand) onCommand(f.command, f.sub);
}

}  // namespace dornick::sim
