/*
 * Classifies and checks single frames for the simulator. ClassifyFrame maps a command and sub byte
 * to a FrameKind, and ParseFrame splits the 8-byte big-endian header off a written frame.
 * FrameFault checks one parsed frame against the rules of its kind and the device's block count,
 * and DescribeFrame names the frame in a protocol error. FrameFault calls ClassifyFrame itself, so
 * a frame of unknown kind is refused before any size check. Nothing here keeps state: rules that
 * depend on earlier frames, such as chunk order and the running CRC, are checked in LiveTunerSim.
 */
#include "sim/LiveTunerFrames.h"

#include <algorithm>
#include <cstdio>

#include "device/BigEndian.h"
#include "device/DeviceLinks.h"
#include "device/LiveTunerProtocol.h"

namespace dornick::sim {

namespace {

// Payload bytes a write chunk may carry: one 64-byte report less the header and one byte.
constexpr uint16_t kMaxChunk = kLiveTunerReportSize - 9;
// Data bytes a CRC query asks for: one report less the header.
constexpr uint16_t kCrcQueryLength = kLiveTunerReportSize - kFrameHeaderSize;
// The length a live record request must ask for, matching the fault text "length must be 55".
constexpr int kLiveRecordLength = 55;

bool isWritableArea(uint8_t a) {
    return a == area::kMap || a == area::kMapName || a == area::kEcuFirmware ||
           a == area::kEcuFirmwareName;
}
bool isReadableArea(uint8_t a) {
    return a == area::kLogs || a == area::kMap || a == area::kEcuFirmware;
}

// Sub bytes accepted after cmd::kControl; any other sub makes the frame Unknown.
bool isControl(uint8_t sub) {
    for (uint8_t s :
         {cmd::kEnterBootloader, cmd::kStartLogging, cmd::kStopLogging, cmd::kDeleteLogs,
          cmd::kFormatMemory, cmd::kStartEcuUpgrade, cmd::kRemoteButtonPress})
        if (sub == s) return true;
    return false;
}

// Sub bytes accepted after cmd::kEcu; any other sub makes the frame Unknown.
bool isEcuCommand(uint8_t sub) {
    for (uint8_t s : {cmd::kIscCalibration, cmd::kFullDiagnosticsOn, cmd::kFullDiagnosticsOff,
                      cmd::kEcuStatusRequest, cmd::kPw1Up, cmd::kPw1Down, cmd::kPw2Up,
                      cmd::kPw2Down, cmd::kTimingUp, cmd::kTimingDown, cmd::kShutdownEcu,
                      cmd::kResetTune, cmd::kTpsAdjustBegin, cmd::kTpsAdjustEnd})
        if (sub == s) return true;
    return false;
}

bool isBlockKind(FrameKind k) {
    return k == FrameKind::WriteChunk || k == FrameKind::CrcQuery || k == FrameKind::ReadBlock;
}

// Zero-padded upper-case hex of at least `digits` digits with a 0x prefix: hex(0x26, 2) gives
// "0x26" and hex(0xFFFF, 4) gives "0xFFFF".
std::string hex(unsigned v, int digits) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%0*X", digits, v);
    return s;
}

}  // namespace

FrameKind ClassifyFrame(uint8_t command, uint8_t sub) {
    // The mask clears bits 0x02 and 0x04, the first and last chunk flags, so a chunk command
    // matches with neither, either or both flags set.
    if ((command & 0xF9) == cmd::kWriteChunk)
        return isWritableArea(sub) ? FrameKind::WriteChunk : FrameKind::Unknown;
    if (command == cmd::kBlockCrcQuery)
        return isWritableArea(sub) ? FrameKind::CrcQuery : FrameKind::Unknown;
    // A read request must carry cmd::kReadBoundaryFlag; the plain read commands without it fall
    // through to Unknown.
    if (command == (cmd::kReadFirstBlock | cmd::kReadBoundaryFlag) ||
        command == (cmd::kReadBlock | cmd::kReadBoundaryFlag))
        return isReadableArea(sub) ? FrameKind::ReadBlock : FrameKind::Unknown;
    if (command == cmd::kGetStatus && sub == 0) return FrameKind::Status;
    if (command == cmd::kReadLiveRecord && sub == 0) return FrameKind::LiveRecord;
    if ((command == cmd::kAbortTransfer && sub == 0) ||
        (command == cmd::kControl && isControl(sub)) || (command == cmd::kEcu && isEcuCommand(sub)))
        return FrameKind::Command;
    return FrameKind::Unknown;
}

// Needs at least the 8 header bytes readable; receive() refuses shorter writes before calling
// this. The address, length and check fields are big-endian.
ReceivedFrame ParseFrame(const uint8_t* data, size_t size, int64_t atMs) {
    ReceivedFrame f;
    f.command = data[0];
    f.sub = data[1];
    f.address = ReadBe16(data + 2);
    f.length = ReadBe16(data + 4);
    f.check = ReadBe16(data + 6);
    f.bytes.assign(data, data + size);
    f.atMs = atMs;
    return f;
}

std::string FrameFault(const ReceivedFrame& f, uint16_t blockSize, uint16_t blockCount) {
    const FrameKind kind = ClassifyFrame(f.command, f.sub);
    if (kind == FrameKind::Unknown) return "unknown command";
    // Sends carry their payload; every frame fills at least one report.
    const bool send = kind == FrameKind::WriteChunk || kind == FrameKind::Command;
    // For example, a write chunk of 55 bytes is 8 + 55 = 63 bytes, padded to one 64-byte report. A
    // block read of length 528 is still one report, because for exchanges the length names the
    // reply's size and the request itself carries no payload.
    const size_t expected =
        std::max<size_t>(kFrameHeaderSize + (send ? f.length : 0u), kLiveTunerReportSize);
    if (f.bytes.size() != expected)
        return "frame of " + std::to_string(f.bytes.size()) + " bytes, expected " +
               std::to_string(expected);
    // Block kinds address a block index, which must be below blockCount; every other kind must
    // address 0.
    if (isBlockKind(kind) && f.address >= blockCount) return "no such block";
    if (!isBlockKind(kind) && f.address != 0) return "address must be 0";
    switch (kind) {
        case FrameKind::WriteChunk:
            if (f.length == 0 || f.length > kMaxChunk) return "chunk length must be 1 to 55";
            break;
        case FrameKind::CrcQuery:
            if (f.length != kCrcQueryLength) return "length must be 56";
            if (f.check != 0xFFFF) return "check word must be 0xFFFF";
            break;
        case FrameKind::ReadBlock:
            if (f.length != blockSize) return "length must be the block size";
            if (f.check != 0xFFFF) return "check word must be 0xFFFF";
            break;
        case FrameKind::Status:
            if (f.length != kStatusRecordSize) return "length must be 34";
            if (f.check != 0) return "check word must be 0";
            break;
        case FrameKind::LiveRecord:
            if (f.length != kLiveRecordLength) return "length must be 55";
            break;
        case FrameKind::Command:
            if (f.length != 0) return "a command carries no payload";
            break;
        case FrameKind::Unknown:
            break;
    }
    return {};
}

std::string DescribeFrame(const ReceivedFrame& f) {
    return hex(f.command, 2) + "/" + hex(f.sub, 2) + " address " + std::to_string(f.address) +
           " length " + std::to_string(f.length) + " check " + hex(f.check, 4);
}

}  // namespace dornick::sim
