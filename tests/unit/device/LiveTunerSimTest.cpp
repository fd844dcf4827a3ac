// The simulated Live Tuner as the library meets it on the wire: replies in USB packets, read
// by the serial port's read rule, and frames a real Live Tuner would refuse.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "device/Crc16.h"
#include "device/LiveTunerBlocks.h"
#include "support/SimFixture.h"

using namespace dornick;

namespace {

struct Wire : ::testing::Test {
    VirtualClock clock;
    std::shared_ptr<sim::LiveTunerSim> tuner = std::make_shared<sim::LiveTunerSim>();
    std::unique_ptr<SerialPort> port;
    Wire() {
        setClock(&clock);
        port = tuner->open();
    }
    ~Wire() override {
        port.reset();
        setClock(nullptr);
    }
    // One frame: the header, then `payload`, zeros up to `size` bytes (0: one report or more).
    static ByteArray frame(uint8_t command, uint8_t sub, uint16_t address, uint16_t length,
                           uint16_t check, const ByteArray& payload = {}, size_t size = 0) {
        ByteArray f(kFrameHeaderSize + payload.size());
        f[0] = command;
        f[1] = sub;
        f[2] = static_cast<unsigned char>(address >> 8);
        f[3] = static_cast<unsigned char>(address);
        f[4] = static_cast<unsigned char>(length >> 8);
        f[5] = static_cast<unsigned char>(length);
        f[6] = static_cast<unsigned char>(check >> 8);
        f[7] = static_cast<unsigned char>(check);
        std::copy(payload.begin(), payload.end(), f.begin() + kFrameHeaderSize);
        f.resize(size ? size : std::max<size_t>(f.size(), 64), 0);
        return f;
    }
    bool send(const ByteArray& f) { return port->write(f.data(), f.size()); }
};

}  // namespace

TEST_F(Wire, ReadsEndAtGapsLongerThanOneMillisecond) {
    // A block read's reply is 536 bytes: eight full packets and one of 24.
    const uint16_t block = tuner->geometry().logFirstBlock;
    struct Case {
        int gapMs;
        long firstRead;    // bytes the first read gets
        int64_t endsAtMs;  // when it returns, from the request
    };
    for (Case c : {Case{0, 536, 0}, Case{1, 536, 8}, Case{2, 64, 1}, Case{8, 64, 1}}) {
        SCOPED_TRACE(c.gapMs);
        tuner->setPacketGapMs(c.gapMs);
        const int64_t t0 = clock.nowMs();
        ASSERT_TRUE(send(frame(0x26, 0x00, block, 528, 0xFFFF)));
        ByteArray buffer(536);
        EXPECT_EQ(c.firstRead, port->read(buffer.data(), buffer.size()));
        EXPECT_EQ(c.endsAtMs, clock.nowMs() - t0);
        // The rest follows packet by packet.
        long total = c.firstRead;
        while (total < 536) {
            const long n = port->read(buffer.data() + total, buffer.size() - total);
            ASSERT_GT(n, 0);
            total += n;
        }
    }
    // Nothing on the way: the read waits 1 ms per byte asked for, plus one.
    const int64_t t0 = clock.nowMs();
    ByteArray buffer(64);
    EXPECT_EQ(0, port->read(buffer.data(), buffer.size()));
    EXPECT_EQ(65, clock.nowMs() - t0);
    EXPECT_TRUE(tuner->protocolErrors().empty());
}

TEST_F(Wire, FramesARealLiveTunerWouldNotAcceptAreRefusedUnanswered) {
    const uint16_t log = tuner->geometry().logFirstBlock;
    const uint16_t map = tuner->geometry().mapBlock;
    const ByteArray ten(10, 0x5A);
    const uint16_t tenCrc = Crc16Update(0xFFFF, ten.data(), ten.size());
    struct Case {
        const char* name;
        ByteArray frame;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"block read with check word 0", frame(0x26, 0x00, log, 528, 0),
         "check word must be 0xFFFF"},
        {"CRC query with check word 0", frame(0x30, 0x10, map, 56, 0), "check word must be 0xFFFF"},
        {"status with a check word", frame(0x40, 0x00, 0, 34, 0xFFFF), "check word must be 0"},
        {"block read of another length", frame(0x26, 0x00, log, 512, 0xFFFF),
         "length must be the block size"},
        {"status of another length", frame(0x40, 0x00, 0, 64, 0), "length must be 34"},
        {"unknown command", frame(0x41, 0x00, 0, 0, 0), "unknown command"},
        {"read without the boundary flag", frame(0x24, 0x00, log, 528, 0xFFFF), "unknown command"},
        {"read of an area that is only written", frame(0x26, 0x20, log, 528, 0xFFFF),
         "unknown command"},
        {"request longer than a report", frame(0x40, 0x00, 0, 34, 0, {}, 65),
         "frame of 65 bytes, expected 64"},
        {"request shorter than a report", frame(0x40, 0x00, 0, 34, 0, {}, 32),
         "frame of 32 bytes, expected 64"},
        {"write shorter than a header", frame(0x40, 0x00, 0, 34, 0, {}, 7),
         "shorter than a frame header"},
        {"block past the memory", frame(0x26, 0x00, 4096, 528, 0xFFFF), "no such block"},
        {"command with an address", frame(0x70, 0x40, 1, 0, 0), "address must be 0"},
        {"chunk of 56 bytes", frame(0x16, 0x10, map, 56, 0, ByteArray(56, 1)),
         "chunk length must be 1 to 55"},
        {"chunk without a first chunk", frame(0x10, 0x10, map, 10, tenCrc, ten),
         "without a first chunk"},
        {"chunk whose check word is not the CRC", frame(0x16, 0x10, map, 10, 0, ten),
         "not the running CRC"},
        {"CRC query with nothing written", frame(0x30, 0x10, map, 56, 0xFFFF),
         "CRC query for another block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(send(c.frame));
        const std::vector<std::string> errors = tuner->takeProtocolErrors();
        ASSERT_EQ(1u, errors.size());
        EXPECT_NE(std::string::npos, errors[0].find(c.error)) << errors[0];
        ByteArray buffer(600);
        EXPECT_EQ(0, port->read(buffer.data(), buffer.size()));  // no answer
    }
    EXPECT_EQ(ByteArray(528, 0xFF), tuner->block(map));  // no refused chunk was stored
}

TEST_F(Wire, WriteTransferRulesFollowTheFirstAndLastChunk) {
    // A transfer of 60 bytes in two chunks, its CRC query, then chunks that no longer belong to
    // an open transfer.
    const uint16_t map = tuner->geometry().mapBlock;
    const ByteArray data(60, 0x33);
    uint16_t crc = Crc16Update(0xFFFF, data.data(), 55);
    ASSERT_TRUE(send(frame(0x12, 0x10, map, 55, crc, ByteArray(data.begin(), data.begin() + 55))));
    EXPECT_TRUE(send(frame(0x10, 0x20, map, 5, crc, ByteArray(5, 0x33))));  // another area
    crc = Crc16Update(crc, data.data() + 55, 5);
    ASSERT_TRUE(send(frame(0x14, 0x10, map, 5, crc, ByteArray(data.begin() + 55, data.end()))));
    ASSERT_TRUE(send(frame(0x30, 0x10, map, 56, 0xFFFF)));
    ByteArray reply(64);
    ASSERT_EQ(64, port->read(reply.data(), reply.size()));
    EXPECT_EQ(crc, (reply[6] << 8) | reply[7]);
    EXPECT_TRUE(send(frame(0x30, 0x10, map + 1, 56, 0xFFFF)));  // not the block just written
    EXPECT_TRUE(send(frame(0x10, 0x10, map, 5, crc, ByteArray(5, 0x44))));  // transfer ended
    EXPECT_EQ(3u, tuner->takeProtocolErrors().size());
    EXPECT_EQ(data, tuner->blockData(map, 60));
}

TEST(SimFixture, FailsATestWhoseLiveTunerRefusedAFrame) {
    // A block read sent with check word 0 instead of 0xFFFF: the Live Tuner does not answer, and
    // the fixture reports the refused frame.
    EXPECT_NONFATAL_FAILURE(
        {
            test::LiveTunerWorld w;
            LiveTunerLink links;
            EXPECT_EQ(1, OpenLiveTuner(links));
            ByteArray out;
            BlockCursor cursor;
            cursor.area = area::kLogs;
            cursor.firstBlock = w.tuner->geometry().logFirstBlock;
            cursor.blockSize = 528;
            cursor.check = 0;
            EXPECT_EQ(1, ReadBlocks(links, out, {}, cursor));
        },
        "check word must be 0xFFFF");
}
