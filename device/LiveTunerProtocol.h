#pragma once
// The Live Tuner's frame protocol: an 8-byte header (command, sub-command, 16-bit address,
// 16-bit length, 16-bit check word, most significant byte first) and a payload, sent in
// reports of at least 64 bytes; the status record; the command catalogue.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/DeviceLinks.h"

namespace dornick {

using ByteArray = std::vector<unsigned char>;

// Payload and reply data are limited by the 1024-byte frame buffer.
inline constexpr int kFrameBufferSize = 1024;
inline constexpr int kFrameHeaderSize = 8;
inline constexpr int kMaxFrameData = kFrameBufferSize - kFrameHeaderSize;
// Reads of one exchange, and the pause between them.
inline constexpr int kExchangeReadAttempts = 10;
inline constexpr int kExchangeReadPauseMs = 10;
// What the reads of one exchange may take in all, each asking for `readSize` bytes: the bound
// within which a reply must have arrived whole.
constexpr int64_t ExchangeTimeBoundMs(size_t readSize) {
    return kExchangeReadAttempts * (1 + static_cast<int64_t>(readSize)) +
           (kExchangeReadAttempts - 1) * kExchangeReadPauseMs;
}

// The command catalogue: command byte and sub-command.
namespace cmd {
// Block writes: 0x10 with bit 0x02 on the first chunk of the data, 0x04 on the last.
inline constexpr uint8_t kWriteChunk = 0x10;
inline constexpr uint8_t kFirstChunkFlag = 0x02;
inline constexpr uint8_t kLastChunkFlag = 0x04;
inline constexpr uint8_t kBlockCrcQuery = 0x30;
// Block reads: 0x20, 0x24 on the transfer's first block, bit 0x02 on a block boundary.
inline constexpr uint8_t kReadBlock = 0x20;
inline constexpr uint8_t kReadFirstBlock = 0x24;
inline constexpr uint8_t kReadBoundaryFlag = 0x02;
inline constexpr uint8_t kGetStatus = 0x40;
inline constexpr uint8_t kReadLiveRecord = 0x50;
inline constexpr uint8_t kAbortTransfer = 0x18;

inline constexpr uint8_t kControl = 0x70;
inline constexpr uint8_t kEnterBootloader = 0x60;
inline constexpr uint8_t kStartLogging = 0x40;
inline constexpr uint8_t kStopLogging = 0x48;
inline constexpr uint8_t kDeleteLogs = 0x20;
inline constexpr uint8_t kFormatMemory = 0x30;
inline constexpr uint8_t kStartEcuUpgrade = 0x10;
inline constexpr uint8_t kRemoteButtonPress = 0x50;

inline constexpr uint8_t kEcu = 0x60;
inline constexpr uint8_t kIscCalibration = 0x63;
inline constexpr uint8_t kFullDiagnosticsOn = 0x81;
inline constexpr uint8_t kFullDiagnosticsOff = 0x82;
inline constexpr uint8_t kEcuStatusRequest = 0x83;
inline constexpr uint8_t kPw1Up = 0x77;
inline constexpr uint8_t kPw1Down = 0x73;
inline constexpr uint8_t kPw2Up = 0x65;
inline constexpr uint8_t kPw2Down = 0x64;
inline constexpr uint8_t kTimingUp = 0x71;
inline constexpr uint8_t kTimingDown = 0x61;
inline constexpr uint8_t kShutdownEcu = 0x58;
inline constexpr uint8_t kResetTune = 0x72;
inline constexpr uint8_t kTpsAdjustBegin = 0x84;
inline constexpr uint8_t kTpsAdjustEnd = 0x85;
}  // namespace cmd

// Memory areas (sub-command of the block commands).
namespace area {
inline constexpr uint8_t kLogs = 0x00;
inline constexpr uint8_t kMap = 0x10;
inline constexpr uint8_t kMapName = 0x20;
inline constexpr uint8_t kEcuFirmware = 0x30;
inline constexpr uint8_t kEcuFirmwareName = 0x40;
}  // namespace area

// Live Tuner states (bits 0-6 of the state byte; bit 7: full diagnostics are logged).
namespace state {
inline constexpr uint8_t kIdle = 0;
inline constexpr uint8_t kLogging = 1;
inline constexpr uint8_t kDeletingLogs = 2;
inline constexpr uint8_t kEcuUpgrading = 3;
inline constexpr uint8_t kFormatting = 4;
inline constexpr uint8_t kMemoryFull = 5;
inline constexpr uint8_t kEcuUpgradeFailed = 6;
inline constexpr uint8_t kEcuUpgraded = 7;
inline constexpr uint8_t kEcuNotConnected = 8;
inline constexpr uint8_t kUnableToConnect = 9;
inline constexpr uint8_t kFullDiagnosticsBit = 0x80;
}  // namespace state

inline constexpr uint16_t kCurrentLiveTunerFirmware = 0x0101;
inline constexpr int kStatusRecordSize = 34;

// The 34-byte status record, every field decoded.
struct LiveTunerStatus {
    uint16_t firmwareVersion = 0;
    uint8_t state = 0;
    uint16_t reserved3 = 0;  // bytes 3-4
    uint16_t logEndBlock = 0;
    uint16_t blockSize = 0;
    uint16_t mapBlock = 0;
    uint16_t mapNameBlock = 0;
    uint16_t ecuFirmwareBlock = 0;
    uint16_t reserved15 = 0;  // bytes 15-16
    uint16_t logFirstBlock = 0;
    uint8_t reserved19 = 0;
    uint16_t reserved20[6] = {};  // bytes 20-31
    uint16_t logWriteBlock = 0;
};

LiveTunerStatus DecodeStatus(const unsigned char* record);
void EncodeStatus(const LiveTunerStatus& status, unsigned char* record);

// True for the states in which the Live Tuner may leave a status request unanswered.
bool IsSilentBusyState(uint8_t state);

// Sends one frame and waits for nothing. kLinkFailed when the port is closed or the write
// failed (the port is then opened afresh). `check` becomes the running CRC over the payload.
LinkResult SendCommand(LiveTunerLink& link, uint8_t command, uint8_t sub, uint16_t address,
                       int32_t length, const ByteArray& payload, uint16_t& check);

// Sends a request and waits for the reply that echoes its first four bytes, then for the rest
// of it (8 + `length` bytes in all), within ExchangeTimeBoundMs. On success `reply` holds
// exactly `length` data bytes and `check` the reply's check word; on failure (no echo, a reply
// cut short, a failed call) `reply` is empty, `check` unchanged and the port reopened.
LinkResult ExchangeCommand(LiveTunerLink& link, uint8_t command, uint8_t sub, uint16_t address,
                           int32_t length, ByteArray& reply, uint16_t& check);

// Asks for the status record. A silent Live Tuner whose previous state was a busy one counts
// as unchanged (kLinkOk); otherwise a failure clears version, state and two reserved words.
LinkResult GetStatus(LiveTunerLink& link, LiveTunerStatus& status);
// The same; `answered` tells a real answer from a busy silence counted as unchanged.
LinkResult GetStatus(LiveTunerLink& link, LiveTunerStatus& status, bool& answered);

}  // namespace dornick
