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

// Writes the data of one block from `offset` and verifies it. 0 when the Live Tuner's CRC
// matched, 1 otherwise. `offset` and `check` advance over what was sent.
int WriteBlocks(DeviceLinks& links, const ByteArray& data, const ProgressFn& progress, uint8_t area,
                uint16_t firstBlock, uint16_t blockSize, int32_t& offset, uint16_t& check);

// Reads one whole block at `offset` and appends it to `out`. 0 on success; 1 (and nothing
// changed) when the exchange failed or did not bring exactly `blockSize` bytes.
int ReadBlocks(DeviceLinks& links, ByteArray& out, const ProgressFn& progress, uint8_t area,
               uint16_t firstBlock, uint16_t blockSize, int32_t& offset, uint16_t& check);

}  // namespace dornick
