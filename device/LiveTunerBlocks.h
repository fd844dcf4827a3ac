#pragma once
// Whole-block transfers over the frame protocol: the writer sends one block's data in chunks
// and has the Live Tuner confirm the running CRC; the reader fetches one block per exchange.
// Both move one block per call, so that a dialog can call them once per timer tick.
#include <functional>

#include "device/LiveTunerProtocol.h"

namespace dornick {

// Sets a progress bar's position; empty when no progress is shown.
using ProgressFn = std::function<void(int)>;

// Bytes of one block that carry data when it is written.
inline constexpr int kBlockOverhead = 16;
// Pause after the very first chunk of a transfer.
inline constexpr int kFirstChunkPauseMs = 100;

// True for block sizes the frames can carry (a written block has room for data, a read block
// fits the reply buffer).
bool IsUsableBlockSize(uint16_t blockSize);

// The ECU firmware area holds 64 KiB of firmware data from its first block; the block after
// that much data holds the firmware's name.
inline constexpr int32_t kEcuFirmwareBytes = 65536;
// ecuFirmwareBlock + 65536 / (blockSize - 16), kept to 16 bits. For usable block sizes only.
uint16_t EcuFirmwareNameBlock(uint16_t ecuFirmwareBlock, uint16_t blockSize);

// Where a block transfer stands: the memory area and its first block, the block size, the
// bytes done so far, and the check word that runs across every chunk of the transfer. A
// transfer starts with offset 0 and check 0xFFFF (reads set the check word before each block).
struct BlockCursor {
    uint8_t area = 0;
    uint16_t firstBlock = 0;
    uint16_t blockSize = 0;
    int32_t offset = 0;
    uint16_t check = 0xFFFF;

    // The block the next byte goes to or comes from.
    uint16_t block() const;
};

// Writes the data of one block from the cursor's offset and has the Live Tuner verify it:
// kLinkOk when its CRC matched. The cursor advances over what was sent (over the whole block
// when only the CRC did not match).
LinkResult WriteBlocks(LiveTunerLink& link, const ByteArray& data, const ProgressFn& progress,
                       BlockCursor& cursor);

// Reads the block at the cursor and appends it to `out`. kLinkFailed (and nothing changed) when
// the exchange failed or did not bring exactly one block.
LinkResult ReadBlocks(LiveTunerLink& link, ByteArray& out, const ProgressFn& progress,
                      BlockCursor& cursor);

}  // namespace dornick
