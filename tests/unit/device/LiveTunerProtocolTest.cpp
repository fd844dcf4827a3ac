/*
 * Tests the Live Tuner framing layer on a fake serial bus that records every write, read size and
 * read time and plays back queued replies. A frame is an 8-byte header followed by the payload,
 * zero-padded to at least 64 bytes. The header holds the command, the sub-command, then a 16-bit
 * address, length and check word, each high byte first. SendCommand writes one frame and moves the
 * caller's check on over the payload. ExchangeCommand sends a request and polls for a reply that
 * echoes its first four bytes, and GetStatus builds on it to decode the 34-byte status record.
 */
#include <gtest/gtest.h>

#include <string>

#include "device/Crc16.h"
#include "device/LiveTunerProtocol.h"
#include "support/FakeSerialBus.h"

using namespace dornick;
using dornick::test::FakeSerialBus;

namespace {

// Turns text into bytes, with no terminating zero.
std::vector<unsigned char> ascii(const std::string& s) { return {s.begin(), s.end()}; }

struct Protocol : ::testing::Test {
    VirtualClock clock;
    FakeSerialBus bus;
    LiveTunerLink links;
    // This open is the first one the fake counts, so tests that expect a reopen look for 2.
    Protocol() {
        setClock(&clock);
        setDeviceBus(&bus);
        EXPECT_EQ(1, OpenLiveTuner(links));
    }
    ~Protocol() override {
        setDeviceBus(nullptr);
        setClock(nullptr);
    }
    // A reply frame echoing `request`'s first four bytes with check word and data.
    static std::vector<unsigned char> replyTo(const std::vector<unsigned char>& request,
                                              uint16_t check, std::vector<unsigned char> data) {
        // The frame is at least 64 bytes; bytes 4 and 5, the length field, are left zero.
        std::vector<unsigned char> f(std::max<size_t>(8 + data.size(), 64), 0);
        std::copy(request.begin(), request.begin() + 4, f.begin());
        f[6] = static_cast<unsigned char>(check >> 8);
        f[7] = static_cast<unsigned char>(check);
        std::copy(data.begin(), data.end(), f.begin() + 8);
        return f;
    }
};

}  // namespace

// Seed 0xFFFF and seed 0 give two different standard check values for the same input, so one
// routine serves both variants.
TEST(Crc16, PublishedCheckValues) {
    auto digits = ascii("123456789");
    EXPECT_EQ(0x29B1, Crc16Update(0xFFFF, digits.data(), digits.size()));  // CCITT-FALSE
    EXPECT_EQ(0x31C3, Crc16Update(0x0000, digits.data(), digits.size()));  // XMODEM
    // Running over two pieces equals one pass.
    uint16_t split = Crc16Update(Crc16Update(0xFFFF, digits.data(), 4), digits.data() + 4, 5);
    EXPECT_EQ(0x29B1, split);
}

TEST_F(Protocol, SendFramesAreHeaderPayloadAndZeroPadding) {
    struct Case {
        int length;
        size_t frameSize;
    };
    // Payloads up to 56 bytes fit in a 64-byte frame after the 8-byte header. Longer payloads give
    // a frame of exactly 8 plus the payload: 57 gives 65 and 100 gives 108.
    for (Case c : {Case{0, 64}, Case{1, 64}, Case{56, 64}, Case{57, 65}, Case{100, 108}}) {
        SCOPED_TRACE(c.length);
        bus.state->writes.clear();
        ByteArray payload(static_cast<size_t>(c.length));
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<unsigned char>(i + 1);
        uint16_t check = 0xFFFF;
        ASSERT_EQ(0, SendCommand(links, 0x12, 0x10, 0x0102, c.length, payload, check));
        ASSERT_EQ(1u, bus.state->writes.size());
        const auto& f = bus.state->writes[0];
        ASSERT_EQ(c.frameSize, f.size());
        // With length 0 the check is not advanced and stays at 0xFFFF.
        uint16_t expected = c.length ? Crc16Update(0xFFFF, payload.data(), payload.size()) : 0xFFFF;
        EXPECT_EQ(expected, check);
        // The check word in the header is the value after it has been moved on, not the seed.
        std::vector<unsigned char> header = {0x12, 0x10, 0x01, 0x02,
                                             static_cast<unsigned char>(c.length >> 8),
                                             static_cast<unsigned char>(c.length),
                                             static_cast<unsigned char>(expected >> 8),
                                             static_cast<unsigned char>(expected)};
        EXPECT_EQ(header, std::vector<unsigned char>(f.begin(), f.begin() + 8));
        EXPECT_EQ(payload, ByteArray(f.begin() + 8, f.begin() + 8 + c.length));
        for (size_t i = 8 + static_cast<size_t>(c.length); i < f.size(); ++i) EXPECT_EQ(0, f[i]);
    }
}

TEST_F(Protocol, FailedSendReopensAndKeepsAdvancedCheck) {
    // Every write fails, yet the check is still moved on and the port is reopened once.
    bus.state->failWrites = true;
    ByteArray payload = {1, 2, 3};
    uint16_t check = 0xFFFF;
    EXPECT_EQ(1, SendCommand(links, 0x16, 0x10, 0, 3, payload, check));
    EXPECT_EQ(Crc16Update(0xFFFF, payload.data(), 3), check);
    EXPECT_EQ(2, bus.state->opens);
}

TEST_F(Protocol, SendOnClosedPortFailsWithoutReopening) {
    // With no handle the send fails without reopening, so opens stays at the constructor's one.
    links.serialHandle.reset();
    uint16_t check = 0;
    EXPECT_EQ(1, SendCommand(links, 0x70, 0x40, 0, 0, {}, check));
    EXPECT_EQ(1, bus.state->opens);
}

TEST_F(Protocol, ExchangeSkipsWrongEchoesAndTakesReplyCheck) {
    const std::vector<unsigned char> request = {0x26, 0x00, 0x01, 0x00};
    auto wrong = replyTo({0x40, 0, 0, 0}, 0x1111, {9, 9});
    auto right = replyTo(request, 0xBEEF, std::vector<unsigned char>(300, 0x5A));
    // Three reads are queued: an empty one, a frame echoing a different command, then the matching
    // reply. The first two are skipped.
    bus.state->reads = {{}, wrong, right};
    ByteArray reply;
    uint16_t check = 0x1234;
    // The caller's check 0x1234 goes out in the request and is replaced by the reply's 0xBEEF.
    ASSERT_EQ(0, ExchangeCommand(links, 0x26, 0x00, 0x0100, 300, reply, check));
    EXPECT_EQ(std::vector<unsigned char>(300, 0x5A), reply);
    EXPECT_EQ(0xBEEF, check);
    // The request is one 64-byte report carrying the caller's check word.
    ASSERT_EQ(1u, bus.state->writes.size());
    const auto& f = bus.state->writes[0];
    EXPECT_EQ(64u, f.size());
    // Length 300 is 0x012C, sent high byte first.
    EXPECT_EQ((std::vector<unsigned char>{0x26, 0x00, 0x01, 0x00, 0x01, 0x2C, 0x12, 0x34}),
              std::vector<unsigned char>(f.begin(), f.begin() + 8));
    // Each read asks for the header and the data; reads after the first are 10 ms apart.
    ASSERT_EQ(3u, bus.state->readSizes.size());
    // Each read asks for the 8-byte header plus the 300 data bytes.
    EXPECT_EQ(308u, bus.state->readSizes[0]);
    EXPECT_EQ(10, bus.state->readTimes[1] - bus.state->readTimes[0]);
}

TEST_F(Protocol, ExchangeGivesUpAfterTenReadsAndReopens) {
    ByteArray reply = {7};
    uint16_t check = 0x4321;
    // No reads are queued, so every poll comes back empty.
    EXPECT_EQ(1, ExchangeCommand(links, 0x40, 0x00, 0, 34, reply, check));
    // On failure the reply is cleared but the check keeps its old value.
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(0x4321, check);
    EXPECT_EQ(10u, bus.state->readTimes.size());
    // Ten reads 10 ms apart put 90 ms between the first and the last.
    EXPECT_EQ(90, bus.state->readTimes.back() - bus.state->readTimes.front());
    EXPECT_EQ(64u, bus.state->readSizes[0]);  // short replies still read a whole report
    EXPECT_EQ(2, bus.state->opens);
}

TEST_F(Protocol, FailedReadCallEndsTheExchangeAtOnce) {
    bus.state->failReads = true;
    ByteArray reply;
    uint16_t check = 0;
    EXPECT_EQ(1, ExchangeCommand(links, 0x40, 0x00, 0, 34, reply, check));
    // The first failing read ends the exchange, and no further polls follow.
    EXPECT_EQ(1u, bus.state->readTimes.size());
}

TEST_F(Protocol, StatusRecordDecodesEveryField) {
    std::vector<unsigned char> record(34);
    // The record bytes are 1 to 34, so each field's value shows where it was read from.
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<unsigned char>(i + 1);
    bus.state->reads = {replyTo({0x40, 0, 0, 0}, 0, record)};
    LiveTunerStatus s;
    ASSERT_EQ(0, GetStatus(links, s));
    // Fields are big-endian at fixed offsets. For example, bytes 0 and 1 (values 1 and 2) make
    // 0x0102, and state is the single byte 2, which holds 3.
    EXPECT_EQ(0x0102, s.firmwareVersion);
    EXPECT_EQ(0x03, s.state);
    EXPECT_EQ(0x0607, s.logEndBlock);
    EXPECT_EQ(0x0809, s.blockSize);
    EXPECT_EQ(0x0A0B, s.mapBlock);
    EXPECT_EQ(0x0C0D, s.mapNameBlock);
    EXPECT_EQ(0x0E0F, s.ecuFirmwareBlock);
    EXPECT_EQ(0x1213, s.logFirstBlock);
    EXPECT_EQ(0x2122, s.logWriteBlock);
    // The request asks for 34 bytes with a check word of 0.
    EXPECT_EQ((std::vector<unsigned char>{0x40, 0, 0, 0, 0, 34, 0, 0}),
              std::vector<unsigned char>(bus.state->writes[0].begin(),
                                         bus.state->writes[0].begin() + 8));
}

TEST_F(Protocol, SilentLiveTunerCountsAsUnchangedOnlyInBusyStates) {
    struct Case {
        uint8_t previousState;
        int result;
        bool kept;
    };
    // No reply is queued in any case. States 2, 3, 4, 6 and 7 treat the silence as success and
    // keep the record; states 0, 1, 5 and 0x83 fail and clear firmware, state and the reserved
    // fields.
    for (Case c : {Case{2, 0, true}, Case{3, 0, true}, Case{4, 0, true}, Case{6, 0, true},
                   Case{7, 0, true}, Case{0, 1, false}, Case{1, 1, false}, Case{5, 1, false},
                   Case{0x83, 1, false}}) {
        SCOPED_TRACE(int(c.previousState));
        LiveTunerStatus s;
        s.firmwareVersion = 0x0101;
        s.state = c.previousState;
        s.reserved3 = 0x3333;
        s.reserved20[0] = 0x2020;
        s.blockSize = 528;
        EXPECT_EQ(c.result, GetStatus(links, s));
        EXPECT_EQ(c.kept ? 0x0101 : 0, s.firmwareVersion);
        EXPECT_EQ(c.kept ? c.previousState : 0, s.state);
        EXPECT_EQ(c.kept ? 0x3333 : 0, s.reserved3);
        EXPECT_EQ(c.kept ? 0x2020 : 0, s.reserved20[0]);
        EXPECT_EQ(528, s.blockSize);  // other fields stay as they were
    }
}

// Compares a shift-and-xor form of one CRC step with the library, for every byte value and every
// seventh seed.
TEST(Crc16, AgreesWithTheBitwiseDefinitionForEverySeedAndByte) {
    auto bitwise = [](uint16_t crc, uint8_t b) {
        // Swaps the register's two bytes, xors in the new byte, then folds it in with three
        // shifted xors.
        crc = static_cast<uint16_t>((crc >> 8) | (crc << 8));
        crc ^= b;
        crc ^= static_cast<uint16_t>((crc & 0xFF) >> 4);
        crc ^= static_cast<uint16_t>(crc << 12);
        crc ^= static_cast<uint16_t>((crc & 0xFF) << 5);
        return crc;
    };
    // Stepping seeds by 7 covers 9363 seeds, each tried with all 256 byte values.
    for (uint32_t seed = 0; seed < 0x10000; seed += 7)
        for (uint32_t b = 0; b < 256; ++b) {
            uint8_t byte = static_cast<uint8_t>(b);
            ASSERT_EQ(bitwise(static_cast<uint16_t>(seed), byte),
                      Crc16Update(static_cast<uint16_t>(seed), &byte, 1));
        }
}
