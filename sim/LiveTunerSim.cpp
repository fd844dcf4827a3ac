/*
 * Runs the simulated Live Tuner behind a SerialPort. open() hands out a SimSerialPort tied to the
 * current generation, and its writes go to receive(), which parses, records and handles one frame.
 * Replies are queued in output_ as timed packets that read() drains on the process clock. Block
 * memory, the status record and the chunked-write state (area, block, position, running CRC) live
 * here, while LiveTunerStates advances the device's own work whenever presence is checked.
 * leaveBus() bumps the generation, so older handles fail their reads and writes even after the
 * device returns.
 */
#include "sim/LiveTunerSim.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "device/BigEndian.h"
#include "device/Crc16.h"
#include "device/LiveTunerBlocks.h"
#include "device/LogRecord.h"
#include "platform/Clock.h"

namespace dornick::sim {

namespace {

// A handle keeps the simulator alive through its shared pointer and is valid only while the
// simulator's generation equals the one it was opened in.
class SimSerialPort final : public SerialPort {
public:
    SimSerialPort(std::shared_ptr<LiveTunerSim> sim, uint32_t generation)
        : sim_(std::move(sim)), generation_(generation) {}
    // Only a handle of the current generation clears portOpen_. After leaveBus a newer handle may
    // be open, and closing a stale handle must not mark that newer one closed.
    ~SimSerialPort() override {
        if (sim_->generation() == generation_) sim_->portClosed();
    }
    // A stale handle, or one whose device is absent, fails the write; otherwise the result is
    // receive()'s.
    bool write(const uint8_t* data, size_t length) override {
        return sim_->reaches(generation_) && sim_->receive(data, length);
    }
    long read(uint8_t* data, size_t length) override {
        return sim_->reaches(generation_) ? sim_->read(data, length) : -1;
    }

private:
    std::shared_ptr<LiveTunerSim> sim_;
    uint32_t generation_;
};

// After a byte, a read ends when no further byte follows within this interval.
constexpr int64_t kReadIntervalMs = 1;

}  // namespace

// Memory starts erased (0xFF) and the log write pointer sits at the first log block, so the log
// area reads as empty. states_ is built last because its constructor reads status_.state.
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
    states_ = std::make_unique<LiveTunerStates>(*this);
}

LiveTunerSim::~LiveTunerSim() = default;

bool LiveTunerSim::present() const {
    // Looking for the device brings it up to the clock: it may have left the bus meanwhile.
    return present_ && clock().nowMs() >= absentUntilMs_ && states_->onBus();
}

// Old handles die at once through leaveBus. present() then stays false until the window ends,
// after which open() succeeds again.
void LiveTunerSim::dropLink(int ms) {
    leaveBus();
    absentUntilMs_ = clock().nowMs() + ms;
}

void LiveTunerSim::leaveBus() {
    // Bumping the generation makes reaches() false for every handle opened so far. Clearing
    // output_ drops replies that a later handle must not read.
    ++generation_;
    portOpen_ = false;
    output_.clear();
}

std::vector<unsigned char>& LiveTunerSim::block(uint16_t index) {
    return memory_.at(index);
}

// Copies the first blockSize - kBlockOverhead bytes of each block in turn until `length` bytes are
// gathered; the result is shorter when memory ends first.
std::vector<unsigned char> LiveTunerSim::blockData(uint16_t firstBlock, size_t length) {
    std::vector<unsigned char> out;
    const size_t perBlock = geometry_.blockSize - kBlockOverhead;
    for (size_t b = firstBlock; out.size() < length && b < memory_.size(); ++b) {
        size_t n = std::min(perBlock, length - out.size());
        out.insert(out.end(), memory_[b].begin(), memory_[b].begin() + static_cast<long>(n));
    }
    return out;
}

void LiveTunerSim::setBlockData(uint16_t firstBlock, const std::vector<unsigned char>& data) {
    const size_t perBlock = geometry_.blockSize - kBlockOverhead;
    // Stops silently at the end of memory; the bytes of each block past its data part keep their
    // contents.
    for (size_t at = 0, b = firstBlock; at < data.size() && b < memory_.size(); ++b) {
        const size_t n = std::min(perBlock, data.size() - at);
        std::copy(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n),
                  memory_[b].begin());
        at += n;
    }
}

bool LiveTunerSim::loadLogPages(const std::vector<unsigned char>& pages) {
    const size_t size = geometry_.blockSize;
    // A trailing partial page is ignored. With the default geometry the pages must fit in blocks
    // 256 to 4095, so at most 3840 pages load, and blocks after them keep their contents.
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
    // The file starts with its page size as a big-endian 16-bit word. A file that cannot be opened
    // reads as empty and fails here.
    if (bytes.size() < 2 || ReadBe16(bytes.data()) != geometry_.blockSize) return false;
    return loadLogPages(std::vector<unsigned char>(bytes.begin() + 2, bytes.end()));
}

std::unique_ptr<SerialPort> LiveTunerSim::open() {
    // Only one handle at a time: a second open() while the first is open gets nullptr. Clearing
    // output_ keeps replies queued for an earlier handle from reaching this one.
    if (!present() || portOpen_ || heldElsewhere_) return nullptr;
    portOpen_ = true;
    output_.clear();
    return std::make_unique<SimSerialPort>(shared_from_this(), generation_);
}

bool LiveTunerSim::receive(const uint8_t* data, size_t length) {
    if (!present()) return false;
    // A write too short to parse is recorded as a protocol error, not as a frame, yet the write is
    // still reported as done.
    if (length < static_cast<size_t>(kFrameHeaderSize)) {
        protocolErrors_.push_back("a write of " + std::to_string(length) +
                                  " bytes, shorter than a frame header");
        return true;
    }
    // Every parsed frame is kept in frames_ before handling, refused ones too.
    frames_.push_back(ParseFrame(data, length, clock().nowMs()));
    handleFrame(frames_.back());
    // An unplugAfter_ of -1 or 0 switches this off. Otherwise refused frames count too, and the
    // frame that brings the count to 0 is handled but its reply is dropped with output_:
    // unplugAfterFrames(1) lets the next frame act, then the device is gone.
    if (unplugAfter_ > 0 && --unplugAfter_ == 0) {
        present_ = false;
        output_.clear();
    }
    return true;
}

long LiveTunerSim::read(uint8_t* data, size_t length) {
    if (!present()) return -1;
    Clock& c = clock();
    // For example, a 64-byte read is allowed 65 ms in all.
    const int64_t deadline = c.nowMs() + 1 + static_cast<int64_t>(length);
    // When the read ends if nothing more arrives: the total bound, and once a byte came, one
    // quiet millisecond after it.
    int64_t endMs = deadline;
    size_t count = 0;
    for (;;) {
        while (count < length && !output_.empty() && output_.front().readyMs <= c.nowMs()) {
            Pending& p = output_.front();
            const size_t n = std::min(length - count, p.bytes.size());
            std::copy(p.bytes.begin(), p.bytes.begin() + static_cast<long>(n), data + count);
            count += n;
            p.bytes.erase(p.bytes.begin(), p.bytes.begin() + static_cast<long>(n));
            if (p.bytes.empty()) output_.pop_front();
            endMs = std::min(deadline, c.nowMs() + kReadIntervalMs);
        }
        if (count == length) return static_cast<long>(count);
        // Stop waiting when nothing is queued or the next packet is due after the read would end;
        // otherwise sleep until it is ready and take it. Example: with no latency, the default 2
        // ms gap and a 128-byte read, taking the first 64-byte packet sets endMs to now + 1. The
        // second packet is due at now + 2, so the read returns 64 after sleeping 1 ms.
        if (output_.empty() || output_.front().readyMs > endMs) break;
        c.sleep(output_.front().readyMs - c.nowMs());
    }
    // If nothing arrived, this sleeps out the whole 1 + length ms and returns 0. A device that
    // vanished meanwhile turns the result into -1, even when bytes were copied.
    c.sleep(endMs - c.nowMs());
    return present() ? static_cast<long>(count) : -1;
}

void LiveTunerSim::reply(const ReceivedFrame& request, const std::vector<unsigned char>& data,
                         uint16_t check) {
    // silence(-1) is never counted down, so every later reply stays suppressed; a positive count
    // swallows that many replies.
    if (silentReplies_ != 0) {
        if (silentReplies_ > 0) --silentReplies_;
        return;
    }
    // Frames shorter than one report are zero-padded to it. The first four bytes (command, sub,
    // address) echo the request, followed by the payload size and the given check word, both
    // big-endian.
    std::vector<unsigned char> frame(
        std::max<size_t>(kFrameHeaderSize + data.size(), kLiveTunerReportSize), 0);
    std::copy(request.bytes.begin(), request.bytes.begin() + 4, frame.begin());
    frame[4] = static_cast<unsigned char>(data.size() >> 8);
    frame[5] = static_cast<unsigned char>(data.size() & 0xFF);
    frame[6] = static_cast<unsigned char>(check >> 8);
    frame[7] = static_cast<unsigned char>(check & 0xFF);
    std::copy(data.begin(), data.end(), frame.begin() + kFrameHeaderSize);
    // Inverting byte 0 makes the echoed command wrong while the rest of the reply stays valid.
    if (wrongEchoes_ > 0) {
        --wrongEchoes_;
        frame[0] ^= 0xFF;
    }
    // The link keeps its order: a reply never overtakes one still on its way.
    int64_t at = clock().nowMs() + latencyMs_;
    if (!output_.empty()) at = std::max(at, output_.back().readyMs);
    // A 528-byte block read gives an 8 + 528 = 536-byte frame. It is sent as 9 packets (eight of
    // 64 bytes, one of 24), starting after the latency and 16 ms apart from first to last with the
    // default gap.
    for (size_t from = 0; from < frame.size(); from += kReplyPacketSize) {
        const size_t to = std::min(frame.size(), from + kReplyPacketSize);
        output_.push_back({at, std::vector<unsigned char>(frame.begin() + static_cast<long>(from),
                                                          frame.begin() + static_cast<long>(to))});
        at += packetGapMs_;
    }
}

void LiveTunerSim::refuse(const ReceivedFrame& f, const std::string& why) {
    protocolErrors_.push_back(DescribeFrame(f) + ": " + why);
}

// A refused frame gets no reply and changes nothing. Past this point FrameFault has already
// checked lengths, addresses and check words, and ClassifyFrame only picks the handler.
void LiveTunerSim::handleFrame(const ReceivedFrame& f) {
    const std::string fault = FrameFault(f, geometry_.blockSize, geometry_.blockCount);
    if (!fault.empty()) return refuse(f, fault);
    switch (ClassifyFrame(f.command, f.sub)) {
        case FrameKind::WriteChunk:
            return writeChunk(f);
        case FrameKind::CrcQuery:
            return crcQuery(f);
        case FrameKind::ReadBlock: {
            // With failReadOfBlock the request is taken but never answered. FrameFault has made
            // the length equal blockSize, so the whole block goes back with the request's check
            // word echoed.
            if (f.address == failReadBlock_) return;
            const auto& b = memory_[f.address];
            reply(f, std::vector<unsigned char>(b.begin(), b.begin() + f.length), f.check);
            return;
        }
        case FrameKind::Status: {
            // LiveTunerStates may keep status silent in one chosen state; no record is then
            // encoded or sent.
            if (!states_->answersStatus()) return;
            std::vector<unsigned char> data(kStatusRecordSize);
            EncodeStatus(status_, data.data());
            reply(f, data, 0);
            return;
        }
        case FrameKind::LiveRecord: {
            // Bytes the ECU did not fill read as 0xFF.
            std::vector<unsigned char> data = liveRecord ? liveRecord() : states_->ecuRecord();
            // The reply always has the requested length. Shorter records, including an empty one
            // from a silent ECU, are padded; longer ones are cut.
            data.resize(f.length, 0xFF);
            if (badRecords_ > 0) {
                --badRecords_;
                // One byte is flipped after the record was built, so its CRC no longer matches.
                data[LogRecord::kRpm] ^= 0x5A;
            }
            reply(f, data, 0);
            return;
        }
        case FrameKind::Command:
            // An abort ends an open write transfer, so the next chunk must be a first one.
            // Commands get no reply; LiveTunerStates acts first, then the onCommand hook sees the
            // command.
            if (f.command == cmd::kAbortTransfer) writeOpen_ = false;
            states_->command(f.command, f.sub);
            if (onCommand) onCommand(f.command, f.sub);
            return;
        case FrameKind::Unknown:
            return;
    }
}

void LiveTunerSim::writeChunk(const ReceivedFrame& f) {
    // Every check comes before any state changes, so a refused chunk leaves the transfer as it
    // was.
    const bool first = (f.command & cmd::kFirstChunkFlag) != 0;
    if (!first && !writeOpen_) return refuse(f, "a chunk without a first chunk before it");
    if (!first && f.sub != writeArea_) return refuse(f, "a chunk for another area");
    // A first chunk, or one addressed to another block than the last one written, starts at offset
    // 0 of its block; otherwise it appends at writePos_.
    const bool newBlock = first || writeBlock_ != f.address;
    const size_t at = newBlock ? 0 : writePos_;
    if (at + f.length > static_cast<size_t>(geometry_.blockSize - kBlockOverhead))
        return refuse(f, "a chunk past the end of the block's data");
    const unsigned char* payload = f.bytes.data() + kFrameHeaderSize;
    // The check word must be the CRC over all payload of the transfer so far, this chunk included.
    // The first chunk seeds it with 0xFFFF, and it carries on across blocks.
    const uint16_t crc = Crc16Update(first ? 0xFFFF : runningCrc_, payload, f.length);
    if (f.check != crc) return refuse(f, "check word is not the running CRC");

    runningCrc_ = crc;
    if (first) {
        writeOpen_ = true;
        writeArea_ = f.sub;
    }
    // The last chunk closes the transfer, but runningCrc_, writeBlock_ and writeArea_ stay set for
    // the CRC query that follows.
    if (f.command & cmd::kLastChunkFlag) writeOpen_ = false;
    std::vector<unsigned char>& b = memory_[f.address];
    if (newBlock) {
        writeBlock_ = f.address;
        // Starting a block erases all of it, spare bytes too, before the first payload lands.
        std::fill(b.begin(), b.end(), 0xFF);
    }
    std::copy(payload, payload + f.length, b.begin() + static_cast<long>(at));
    writePos_ = at + f.length;
}

void LiveTunerSim::crcQuery(const ReceivedFrame& f) {
    // Only the block and area last written by a chunk can be queried. The reply carries f.length
    // zero bytes as data and the running CRC as its check word.
    if (writeBlock_ < 0 || f.address != writeBlock_ || f.sub != writeArea_)
        return refuse(f, "a CRC query for another block than the one just written");
    uint16_t crc = runningCrc_;
    if (f.address == wrongCrcBlock_) crc ^= 0x5A5A;
    reply(f, std::vector<unsigned char>(f.length, 0), crc);
}

}  // namespace dornick::sim
