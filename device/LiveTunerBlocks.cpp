#include "device/LiveTunerBlocks.h"

#include <algorithm>

#include "platform/Clock.h"

namespace dornick {

bool IsUsableBlockSize(uint16_t blockSize) {
    return blockSize > kBlockOverhead && blockSize <= kMaxFrameData;
}

int WriteBlocks(DeviceLinks& links, const ByteArray& data, const ProgressFn& progress, uint8_t area,
                uint16_t firstBlock, uint16_t blockSize, int32_t& offset, uint16_t& check) {
    // A block size from a confused device would divide by zero or overrun the frame.
    if (!IsUsableBlockSize(blockSize) || links.liveTunerOutSize <= 9) return 1;
    const int32_t size = static_cast<int32_t>(data.size());
    if (offset < 0 || offset >= size) return 1;

    uint16_t running = check;
    uint16_t verify = 0xFFFF;
    uint8_t flags = cmd::kWriteChunk;
    const int32_t dataPerBlock = static_cast<uint16_t>(blockSize - kBlockOverhead);
    const int32_t maxChunk = links.liveTunerOutSize - 9;
    uint16_t block = 0;
    for (;;) {
        const int32_t start = offset;
        block = static_cast<uint16_t>(firstBlock + start / dataPerBlock);
        const int32_t n = std::min({maxChunk, size - start, dataPerBlock - start % dataPerBlock});
        if (start + n == size) flags |= cmd::kLastChunkFlag;
        if (start == 0) flags |= cmd::kFirstChunkFlag;
        ByteArray chunk(data.begin() + start, data.begin() + start + n);
        if (SendCommand(links, flags, area, block, n, chunk, running) != 0) return 1;
        offset += n;
        flags &= static_cast<uint8_t>(~cmd::kFirstChunkFlag);
        if (start == 0 && offset != size) clock().sleep(kFirstChunkPauseMs);
        if (progress) progress(offset);
        if ((start + n) % dataPerBlock == 0 || offset == size) break;
    }
    ByteArray reply;
    if (ExchangeCommand(links, cmd::kBlockCrcQuery, area, block, links.liveTunerInSize - 8, reply,
                        verify) != 0)
        return 1;
    check = running;
    return verify == running ? 0 : 1;
}

int ReadBlocks(DeviceLinks& links, ByteArray& out, const ProgressFn& progress, uint8_t area,
               uint16_t firstBlock, uint16_t blockSize, int32_t& offset, uint16_t& check) {
    if (!IsUsableBlockSize(blockSize) || offset < 0) return 1;
    const uint16_t block = static_cast<uint16_t>(firstBlock + offset / blockSize);
    uint8_t command = offset == 0 ? cmd::kReadFirstBlock : cmd::kReadBlock;
    if (offset % blockSize == 0) command |= cmd::kReadBoundaryFlag;
    ByteArray reply;
    if (ExchangeCommand(links, command, area, block, blockSize, reply, check) != 0 ||
        reply.size() != blockSize)
        return 1;
    out.insert(out.end(), reply.begin(), reply.end());
    offset += blockSize;
    if (progress) progress(static_cast<uint16_t>(block - firstBlock));
    return 0;
}

}  // namespace dornick
