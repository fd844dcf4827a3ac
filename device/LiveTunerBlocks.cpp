/*
 * Moves Live Tuner memory one block per call through the frame protocol. A BlockCursor carries the
 * area, block size, offset and running CRC between calls. WriteBlocks sends one block in chunks
 * and then asks for the device's CRC of it. ReadBlocks fetches one whole block per exchange.
 */
#include "device/LiveTunerBlocks.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Trace.h"

namespace dornick {

bool IsUsableBlockSize(uint16_t blockSize) {
    // The size must exceed 16 and be at most 1016, so a written block carries at least one data
    // byte.
    return blockSize > kBlockOverhead && blockSize <= kMaxFrameData;
}

uint16_t EcuFirmwareNameBlock(uint16_t ecuFirmwareBlock, uint16_t blockSize) {
    const int32_t dataPerBlock = blockSize - kBlockOverhead;
    // Example: block size 528 gives 512 data bytes per block, and 65536 / 512 = 128, so a firmware
    // block of 10 gives name block 138.
    return static_cast<uint16_t>(ecuFirmwareBlock + kEcuFirmwareBytes / dataPerBlock);
}

uint16_t BlockCursor::block() const {
    // This divides by the whole block size, as reads advance by, not by the data bytes per block
    // that writes use.
    return static_cast<uint16_t>(firstBlock + offset / blockSize);
}

LinkResult WriteBlocks(LiveTunerLink& link, const ByteArray& data, const ProgressFn& progress,
                       BlockCursor& cursor) {
    // A block size from a confused device would divide by zero or overrun the frame.
    if (!IsUsableBlockSize(cursor.blockSize) || link.liveTunerOutSize <= 9) return kLinkFailed;
    const int32_t size = static_cast<int32_t>(data.size());
    int32_t& offset = cursor.offset;
    if (offset < 0 || offset >= size) return kLinkFailed;

    uint16_t running = cursor.check;
    uint16_t verify = 0xFFFF;
    uint8_t flags = cmd::kWriteChunk;
    const int32_t dataPerBlock = static_cast<uint16_t>(cursor.blockSize - kBlockOverhead);
    const int32_t maxChunk = link.liveTunerOutSize - 9;
    uint16_t block = 0;
    for (;;) {
        const int32_t start = offset;
        block = static_cast<uint16_t>(cursor.firstBlock + start / dataPerBlock);
        // The chunk is capped by the frame room, the bytes left and the bytes left in this block.
        // Example: out size 64 gives 55; with 512 data per block, start 495 gives min(55, …, 17) =
        // 17, ending at the boundary.
        const int32_t n = std::min({maxChunk, size - start, dataPerBlock - start % dataPerBlock});
        if (start + n == size) flags |= cmd::kLastChunkFlag;
        if (start == 0) flags |= cmd::kFirstChunkFlag;
        ByteArray chunk(data.begin() + start, data.begin() + start + n);
        if (SendCommand(link, flags, cursor.area, block, n, chunk, running) != kLinkOk)
            return kLinkFailed;
        offset += n;
        flags &= static_cast<uint8_t>(~cmd::kFirstChunkFlag);
        // The pause follows only the transfer's first chunk, and is skipped when that chunk was
        // all the data.
        if (start == 0 && offset != size) clock().sleep(kFirstChunkPauseMs);
        if (progress) progress(offset);
        // The loop stops at a block boundary or the end of data, so each call writes one block.
        if ((start + n) % dataPerBlock == 0 || offset == size) break;
    }
    ByteArray reply;
    if (ExchangeCommand(link, cmd::kBlockCrcQuery, cursor.area, block, link.liveTunerInSize - 8,
                        reply, verify) != kLinkOk)
        return kLinkFailed;
    // The check is kept even on a CRC mismatch; the offset has already moved past the block.
    cursor.check = running;
    if (verify == running) return kLinkOk;
    Trace("block %u of area 0x%02X: the Live Tuner's CRC 0x%04X is not 0x%04X", block, cursor.area,
          verify, running);
    return kLinkFailed;
}

LinkResult ReadBlocks(LiveTunerLink& link, ByteArray& out, const ProgressFn& progress,
                      BlockCursor& cursor) {
    if (!IsUsableBlockSize(cursor.blockSize) || cursor.offset < 0) return kLinkFailed;
    const uint16_t block = cursor.block();
    uint8_t command = cursor.offset == 0 ? cmd::kReadFirstBlock : cmd::kReadBlock;
    // Read offsets step by whole blocks, so from 0 every read sets the boundary flag.
    if (cursor.offset % cursor.blockSize == 0) command |= cmd::kReadBoundaryFlag;
    ByteArray reply;
    // cursor.check goes out as the request's check word and takes the reply's on success.
    if (ExchangeCommand(link, command, cursor.area, block, cursor.blockSize, reply, cursor.check) !=
            kLinkOk ||
        reply.size() != cursor.blockSize)
        return kLinkFailed;
    out.insert(out.end(), reply.begin(), reply.end());
    cursor.offset += cursor.blockSize;
    // Progress counts blocks from the first, e.g. block 13 from first block 10 reports 3.
    if (progress) progress(static_cast<uint16_t>(block - cursor.firstBlock));
    return kLinkOk;
}

}  // namespace dornick
