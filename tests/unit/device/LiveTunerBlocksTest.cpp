#include <gtest/gtest.h>

#include "device/Crc16.h"
#include "device/LiveTunerBlocks.h"
#include "platform/Clock.h"
#include "sim/LiveTunerSim.h"
#include "support/SimFixture.h"

using namespace dornick;

namespace {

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
    DeviceLinks links;
    Blocks() {
        setClock(&clock);
        bus.attachSerial(tuner, sim::kLiveTunerHardwareId, "/dev/ttyACM0");
        setDeviceBus(&bus);
        EXPECT_EQ(1, OpenLiveTuner(links));
    }
    ~Blocks() override {
        test::ExpectNoProtocolErrors(*tuner);
        setDeviceBus(nullptr);
        setClock(nullptr);
    }
    static ByteArray pattern(size_t n) {
        ByteArray d(n);
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(i * 13 + 5);
        return d;
    }
};

}  // namespace

TEST_F(Blocks, FiveHundredBytesInThreeVerifiedBlocks) {
    const ByteArray data = pattern(500);
    int32_t offset = 0;
    uint16_t check = 0xFFFF;
    std::vector<int> positions;
    ProgressFn progress = [&](int p) { positions.push_back(p); };

    ASSERT_EQ(0, WriteBlocks(links, data, progress, 0x10, 40, 256, offset, check));
    EXPECT_EQ(240, offset);
    const auto& f = tuner->frames();
    ASSERT_EQ(6u, f.size());
    const int sizes[] = {55, 55, 55, 55, 20};
    const uint8_t commands[] = {0x12, 0x10, 0x10, 0x10, 0x10};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(commands[i], f[i].command) << i;
        EXPECT_EQ(sizes[i], f[i].length) << i;
        EXPECT_EQ(0x10, f[i].sub);
        EXPECT_EQ(40, f[i].address);
    }
    EXPECT_EQ(100, f[1].atMs - f[0].atMs);  // the pause after the transfer's first chunk
    EXPECT_EQ(0, f[2].atMs - f[1].atMs);
    EXPECT_EQ(0x30, f[5].command);
    EXPECT_EQ(56, f[5].length);
    EXPECT_EQ(0xFFFF, f[5].check);
    EXPECT_EQ((std::vector<int>{55, 110, 165, 220, 240}), positions);
    EXPECT_EQ(Crc16Update(0xFFFF, data.data(), 240), check);

    ASSERT_EQ(0, WriteBlocks(links, data, progress, 0x10, 40, 256, offset, check));
    EXPECT_EQ(480, offset);
    ASSERT_EQ(0, WriteBlocks(links, data, progress, 0x10, 40, 256, offset, check));
    EXPECT_EQ(500, offset);
    const sim::ReceivedFrame& last = tuner->frames()[tuner->frames().size() - 2];
    EXPECT_EQ(0x14, last.command);
    EXPECT_EQ(20, last.length);
    EXPECT_EQ(42, last.address);
    EXPECT_EQ(Crc16Update(0xFFFF, data.data(), 500), check);
    EXPECT_EQ(data, tuner->blockData(40, 500));
}

TEST_F(Blocks, SingleChunkTransferIsFirstAndLastWithoutPause) {
    const ByteArray data = pattern(55);
    int32_t offset = 0;
    uint16_t check = 0xFFFF;
    ASSERT_EQ(0, WriteBlocks(links, data, {}, 0x20, 7, 256, offset, check));
    const auto& f = tuner->frames();
    ASSERT_EQ(2u, f.size());
    EXPECT_EQ(0x16, f[0].command);
    EXPECT_EQ(0, f[1].atMs - f[0].atMs);
}

TEST_F(Blocks, CrcMismatchFailsAfterTheWholeBlock) {
    tuner->wrongCrcOnBlock(41);
    const ByteArray data = pattern(500);
    int32_t offset = 0;
    uint16_t check = 0xFFFF;
    ASSERT_EQ(0, WriteBlocks(links, data, {}, 0x10, 40, 256, offset, check));
    EXPECT_EQ(1, WriteBlocks(links, data, {}, 0x10, 40, 256, offset, check));
    EXPECT_EQ(480, offset);
    EXPECT_EQ(Crc16Update(0xFFFF, data.data(), 480), check);
}

TEST_F(Blocks, UnusableBlockSizesAreRefusedBeforeSending) {
    const ByteArray data = pattern(100);
    for (uint16_t size : {0, 1, 16, 1017, 0xFFFF}) {
        SCOPED_TRACE(size);
        int32_t offset = 0;
        uint16_t check = 0xFFFF;
        ByteArray out;
        EXPECT_EQ(1, WriteBlocks(links, data, {}, 0x10, 0, size, offset, check));
        EXPECT_EQ(1, ReadBlocks(links, out, {}, 0x00, 0, size, offset, check));
        EXPECT_EQ(0, offset);
    }
    EXPECT_TRUE(tuner->frames().empty());
}

TEST_F(Blocks, ReadsFirstBlockWith26ThenLaterOnesWith22) {
    for (uint16_t b : {300, 301}) tuner->block(b) = ByteArray(256, static_cast<unsigned char>(b));
    ByteArray out;
    int32_t offset = 0;
    uint16_t check = 0xFFFF;
    std::vector<int> positions;
    ProgressFn progress = [&](int p) { positions.push_back(p); };
    ASSERT_EQ(0, ReadBlocks(links, out, progress, 0x00, 300, 256, offset, check));
    ASSERT_EQ(0, ReadBlocks(links, out, progress, 0x00, 300, 256, offset, check));
    const auto& f = tuner->frames();
    ASSERT_EQ(2u, f.size());
    EXPECT_EQ(0x26, f[0].command);
    EXPECT_EQ(300, f[0].address);
    EXPECT_EQ(0x22, f[1].command);
    EXPECT_EQ(301, f[1].address);
    EXPECT_EQ(256, f[1].length);
    EXPECT_EQ(512, offset);
    EXPECT_EQ((std::vector<int>{0, 1}), positions);
    ByteArray expected(256, 300 & 0xFF);
    expected.insert(expected.end(), 256, 301 & 0xFF);
    EXPECT_EQ(expected, out);
}

TEST_F(Blocks, FailedReadLeavesOffsetAndOutputAlone) {
    tuner->silence(-1);
    ByteArray out = {1};
    int32_t offset = 256;
    uint16_t check = 0xFFFF;
    EXPECT_EQ(1, ReadBlocks(links, out, {}, 0x00, 300, 256, offset, check));
    EXPECT_EQ(256, offset);
    EXPECT_EQ(ByteArray{1}, out);
}
