/*
 * Tests WriteBlocks and ReadBlocks, which move data between a buffer and numbered blocks of a
 * simulated Live Tuner, one block per call. Progress is carried in a BlockCursor. The caller
 * passes the same cursor each time: offset counts the bytes already moved and check holds the
 * running CRC-16 over them, so the next call picks up where the last one stopped. The fixture
 * installs a virtual clock and a simulated bus, then opens the link. On teardown it checks that
 * the simulator saw no protocol errors.
 */
#include <gtest/gtest.h>

#include "device/Crc16.h"
#include "device/LiveTunerBlocks.h"
#include "platform/Clock.h"
#include "sim/LiveTunerSim.h"
#include "support/SimFixture.h"

using namespace dornick;

namespace {

// The cursor of a transfer in `area` from block `first`, blocks of `size` bytes.
BlockCursor& At(BlockCursor& cursor, uint8_t area, uint16_t first, uint16_t size) {
    cursor.area = area;
    cursor.firstBlock = first;
    cursor.blockSize = size;
    // Returns the same cursor so the call can be written inline. Offset and check are not touched,
    // which is what lets a later call continue the transfer.
    return cursor;
}

// Geometry of 512 blocks of 256 bytes each, so block numbers such as 300 and 301 exist.
sim::LiveTunerGeometry smallBlocks() {
    sim::LiveTunerGeometry g;
    g.blockSize = 256;
    g.blockCount = 512;
    return g;
}

struct Blocks : ::testing::Test {
    VirtualClock clock;
    sim::SimulatorBus bus;
    std::shared_ptr<sim::LiveTunerSim> tuner = std::make_shared<sim::LiveTunerSim>(smallBlocks());
    LiveTunerLink links;
    Blocks() {
        setClock(&clock);
        bus.attachSerial(tuner, sim::kLiveTunerHardwareId, "/dev/ttyACM0");
        setDeviceBus(&bus);
        // The open is checked in the constructor because every test needs a working link.
        EXPECT_EQ(1, OpenLiveTuner(links));
    }
    ~Blocks() override {
        test::ExpectNoProtocolErrors(*tuner);
        setDeviceBus(nullptr);
        setClock(nullptr);
    }
    static ByteArray pattern(size_t n) {
        ByteArray d(n);
        // Bytes follow i*13+5, so data in the wrong place shows up in the comparisons.
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(i * 13 + 5);
        return d;
    }
};

}  // namespace

TEST_F(Blocks, FiveHundredBytesInThreeVerifiedBlocks) {
    const ByteArray data = pattern(500);
    BlockCursor cursor;
    std::vector<int> positions;
    ProgressFn progress = [&](int p) { positions.push_back(p); };

    // The first call covers block 40: 240 bytes in chunks of at most 55 bytes (55+55+55+55+20).
    ASSERT_EQ(0, WriteBlocks(links, data, progress, At(cursor, 0x10, 40, 256)));
    EXPECT_EQ(240, cursor.offset);
    const auto& f = tuner->frames();
    // Five data frames plus a sixth frame, 0x30, that closes the block.
    ASSERT_EQ(6u, f.size());
    const int sizes[] = {55, 55, 55, 55, 20};
    // 0x12 opens the transfer and 0x10 continues it. Later tests show 0x14 for the call that ends
    // the transfer and 0x16 for a transfer that fits in one chunk.
    const uint8_t commands[] = {0x12, 0x10, 0x10, 0x10, 0x10};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(commands[i], f[i].command) << i;
        EXPECT_EQ(sizes[i], f[i].length) << i;
        EXPECT_EQ(0x10, f[i].sub);
        EXPECT_EQ(40, f[i].address);
    }
    // The virtual clock shows a 100 ms pause only after the first chunk; the chunks after it
    // follow at once.
    EXPECT_EQ(100, f[1].atMs - f[0].atMs);  // the pause after the transfer's first chunk
    EXPECT_EQ(0, f[2].atMs - f[1].atMs);
    EXPECT_EQ(0x30, f[5].command);
    EXPECT_EQ(56, f[5].length);
    EXPECT_EQ(0xFFFF, f[5].check);
    // Progress reports the running byte count after each chunk: 55, 110, 165, 220, then 240.
    EXPECT_EQ((std::vector<int>{55, 110, 165, 220, 240}), positions);
    // The cursor's check is the CRC, seeded with 0xFFFF, over exactly the bytes written so far.
    EXPECT_EQ(Crc16Update(0xFFFF, data.data(), 240), cursor.check);

    // The same cursor is passed again: the second call writes block 41 and the third writes the
    // last 20 bytes into block 42.
    ASSERT_EQ(0, WriteBlocks(links, data, progress, At(cursor, 0x10, 40, 256)));
    EXPECT_EQ(480, cursor.offset);
    ASSERT_EQ(0, WriteBlocks(links, data, progress, At(cursor, 0x10, 40, 256)));
    EXPECT_EQ(500, cursor.offset);
    // This is the second-to-last frame, because the last one is the frame that closes the block.
    const sim::ReceivedFrame& last = tuner->frames()[tuner->frames().size() - 2];
    EXPECT_EQ(0x14, last.command);
    EXPECT_EQ(20, last.length);
    EXPECT_EQ(42, last.address);
    EXPECT_EQ(Crc16Update(0xFFFF, data.data(), 500), cursor.check);
    EXPECT_EQ(data, tuner->blockData(40, 500));
}

TEST_F(Blocks, SingleChunkTransferIsFirstAndLastWithoutPause) {
    const ByteArray data = pattern(55);
    BlockCursor cursor;
    // 55 bytes fit in one chunk, so this transfer is both first and last: command 0x16 and no 100
    // ms pause.
    ASSERT_EQ(0, WriteBlocks(links, data, {}, At(cursor, 0x20, 7, 256)));
    const auto& f = tuner->frames();
    ASSERT_EQ(2u, f.size());
    EXPECT_EQ(0x16, f[0].command);
    EXPECT_EQ(0, f[1].atMs - f[0].atMs);
}

TEST_F(Blocks, CrcMismatchFailsAfterTheWholeBlock) {
    // Block 41 will report a wrong CRC, so the first call, for block 40, succeeds and the second
    // call fails.
    tuner->wrongCrcOnBlock(41);
    const ByteArray data = pattern(500);
    BlockCursor cursor;
    ASSERT_EQ(0, WriteBlocks(links, data, {}, At(cursor, 0x10, 40, 256)));
    EXPECT_EQ(1, WriteBlocks(links, data, {}, At(cursor, 0x10, 40, 256)));
    // The failed block still moved offset and check on to 480, so the whole block was sent before
    // the mismatch was seen.
    EXPECT_EQ(480, cursor.offset);
    EXPECT_EQ(Crc16Update(0xFFFF, data.data(), 480), cursor.check);
}

TEST_F(Blocks, UnusableBlockSizesAreRefusedBeforeSending) {
    const ByteArray data = pattern(100);
    // Each of these sizes is refused: the call returns 1 and leaves offset untouched.
    for (uint16_t size : {0, 1, 16, 1017, 0xFFFF}) {
        SCOPED_TRACE(size);
        BlockCursor cursor;
        ByteArray out;
        EXPECT_EQ(1, WriteBlocks(links, data, {}, At(cursor, 0x10, 0, size)));
        EXPECT_EQ(1, ReadBlocks(links, out, {}, At(cursor, 0x00, 0, size)));
        EXPECT_EQ(0, cursor.offset);
    }
    // No frame was sent for any of the refused sizes.
    EXPECT_TRUE(tuner->frames().empty());
}

TEST_F(Blocks, ReadsFirstBlockWith26ThenLaterOnesWith22) {
    // Blocks 300 and 301 are filled with the low byte of their own number, so the output shows
    // which block each half came from.
    for (uint16_t b : {300, 301}) tuner->block(b) = ByteArray(256, static_cast<unsigned char>(b));
    ByteArray out;
    BlockCursor cursor;
    std::vector<int> positions;
    ProgressFn progress = [&](int p) { positions.push_back(p); };
    // Two calls: the first block is read with 0x26 and the next with 0x22, and each appends 256
    // bytes to out.
    ASSERT_EQ(0, ReadBlocks(links, out, progress, At(cursor, 0x00, 300, 256)));
    ASSERT_EQ(0, ReadBlocks(links, out, progress, At(cursor, 0x00, 300, 256)));
    const auto& f = tuner->frames();
    ASSERT_EQ(2u, f.size());
    EXPECT_EQ(0x26, f[0].command);
    EXPECT_EQ(300, f[0].address);
    EXPECT_EQ(0x22, f[1].command);
    EXPECT_EQ(301, f[1].address);
    EXPECT_EQ(256, f[1].length);
    EXPECT_EQ(512, cursor.offset);
    // Here progress gives the index of the block just read, 0 then 1, not a byte count.
    EXPECT_EQ((std::vector<int>{0, 1}), positions);
    ByteArray expected(256, 300 & 0xFF);
    expected.insert(expected.end(), 256, 301 & 0xFF);
    EXPECT_EQ(expected, out);
}

TEST_F(Blocks, FailedReadLeavesOffsetAndOutputAlone) {
    tuner->silence(-1);
    ByteArray out = {1};
    BlockCursor cursor;
    cursor.offset = 256;
    // With the simulator silenced the read fails, and it must leave offset at 256 and out
    // unchanged.
    EXPECT_EQ(1, ReadBlocks(links, out, {}, At(cursor, 0x00, 300, 256)));
    EXPECT_EQ(256, cursor.offset);
    EXPECT_EQ(ByteArray{1}, out);
}
