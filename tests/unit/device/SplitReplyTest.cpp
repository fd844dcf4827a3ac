// Replies that arrive in pieces, as USB delivers them: an exchange joins the pieces within its
// time bound, and never takes a reply that stays short for data.
#include <gtest/gtest.h>

#include <string>

#include "api/Operations.h"
#include "device/LiveTunerBlocks.h"
#include "support/FakeSerialBus.h"
#include "support/SimFixture.h"
#include "support/TempDir.h"

using namespace dornick;
using dornick::test::FakeSerialBus;

namespace {

constexpr uint16_t kBlock = 528;
constexpr size_t kReplySize = 8 + kBlock;

ByteArray pattern(size_t n, unsigned seed) {
    ByteArray d(n);
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(i * 31 + seed * 7 + 1);
    return d;
}

// The whole reply to a read of block 0x0100: echo, length, check word 0xBEEF, data.
ByteArray blockReply(const ByteArray& data) {
    const unsigned char header[] = {0x26, 0x00, 0x01, 0x00, kBlock >> 8, kBlock & 0xFF, 0xBE, 0xEF};
    ByteArray f(sizeof header + data.size());
    std::copy(std::begin(header), std::end(header), f.begin());
    std::copy(data.begin(), data.end(), f.begin() + sizeof header);
    return f;
}

// `bytes` cut into reads of the given sizes; the last size repeats until all is taken.
std::deque<ByteArray> pieces(const ByteArray& bytes, std::vector<size_t> sizes) {
    std::deque<ByteArray> out;
    size_t at = 0;
    for (size_t k = 0; at < bytes.size(); ++k) {
        const size_t n = std::min(sizes[std::min(k, sizes.size() - 1)], bytes.size() - at);
        out.emplace_back(bytes.begin() + static_cast<long>(at),
                         bytes.begin() + static_cast<long>(at + n));
        at += n;
    }
    return out;
}

struct Pieces : ::testing::Test {
    VirtualClock clock;
    FakeSerialBus bus;
    LiveTunerLink links;
    Pieces() {
        setClock(&clock);
        setDeviceBus(&bus);
        EXPECT_EQ(1, OpenLiveTuner(links));
    }
    ~Pieces() override {
        setDeviceBus(nullptr);
        setClock(nullptr);
    }
    int readBlock(ByteArray& reply, uint16_t& check) {
        return ExchangeCommand(links, 0x26, 0x00, 0x0100, kBlock, reply, check);
    }
};

}  // namespace

TEST_F(Pieces, ReplyInPiecesIsJoinedWhole) {
    const ByteArray data = pattern(kBlock, 1);
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
        bool quietReadsBetween;
    };
    for (const Case& c : {Case{"64-byte packets", {64}, false},
                          Case{"packets with empty reads between", {64}, true},
                          Case{"echo split 1 + 3", {1, 3, 64}, false},
                          Case{"echo split 2 + 2 with empty reads", {2, 2, 64}, true},
                          Case{"header split", {6, 64}, false},
                          Case{"echo whole, rest in one", {4, 1000}, false}}) {
        SCOPED_TRACE(c.name);
        bus.state->reads.clear();
        for (ByteArray& piece : pieces(blockReply(data), c.sizes)) {
            bus.state->reads.push_back(std::move(piece));
            if (c.quietReadsBetween) bus.state->reads.insert(bus.state->reads.end(), 2, {});
        }
        ByteArray reply;
        uint16_t check = 0xFFFF;
        ASSERT_EQ(0, readBlock(reply, check));
        EXPECT_EQ(data, reply);
        EXPECT_EQ(0xBEEF, check);
        EXPECT_EQ(1, bus.state->opens);  // never reopened
    }
}

TEST_F(Pieces, DroppedReplyBeforeASplitEchoIsSkipped) {
    // Another command's reply, then ours with its echo split: only ours is taken.
    const ByteArray data = pattern(kBlock, 2);
    ByteArray stale(64, 0);
    stale[0] = 0x40;
    bus.state->reads = {stale};
    for (ByteArray& piece : pieces(blockReply(data), {3, 64})) bus.state->reads.push_back(piece);
    ByteArray reply;
    uint16_t check = 0xFFFF;
    ASSERT_EQ(0, readBlock(reply, check));
    EXPECT_EQ(data, reply);
}

TEST_F(Pieces, ReplyCutShortFailsWithinTheBoundAndIsNeverData) {
    const ByteArray whole = blockReply(pattern(kBlock, 3));
    const int64_t bound = ExchangeTimeBoundMs(kReplySize);
    // Cut inside the echo, after the header, after one packet, one byte short.
    for (size_t cut : {size_t{3}, size_t{8}, size_t{64}, kReplySize - 1}) {
        SCOPED_TRACE(cut);
        *bus.state = {};
        bus.state->reads = pieces(ByteArray(whole.begin(), whole.begin() + cut), {64});
        ByteArray reply = {7};
        uint16_t check = 0x1234;
        EXPECT_EQ(1, readBlock(reply, check));
        EXPECT_TRUE(reply.empty());
        EXPECT_EQ(0x1234, check);
        EXPECT_EQ(1, bus.state->opens);  // the port was reopened
        // No read may outlast the bound: each may take 1 ms more than the bytes it asks for.
        const int64_t start = bus.state->readTimes.front();
        for (size_t i = 0; i < bus.state->readTimes.size(); ++i)
            EXPECT_LE(bus.state->readTimes[i] + 1 + static_cast<int64_t>(bus.state->readSizes[i]),
                      start + bound)
                << "read " << i;
    }
}

namespace {

// Milliseconds between the simulated Live Tuner's reply packets: 0 and 1 are joined by a single
// read, longer gaps cut the reply apart.
struct PacketGaps : ::testing::TestWithParam<int> {};

std::string gapName(const ::testing::TestParamInfo<int>& info) {
    return "gap" + std::to_string(info.param) + "ms";
}

}  // namespace

TEST_P(PacketGaps, LogDownloadSavesEveryByte) {
    test::LiveTunerWorld w;
    w.tuner->setLatencyMs(3);
    w.tuner->setPacketGapMs(GetParam());
    ByteArray pages;
    for (unsigned k = 0; k < 5; ++k) {
        ByteArray page = pattern(kBlock, k);
        pages.insert(pages.end(), page.begin(), page.end());
    }
    ASSERT_TRUE(w.tuner->loadLogPages(pages));
    test::TempDir dir;
    const std::string out = dir.file("ride.ltl");
    w.ui.answerFile(out);
    EXPECT_EQ(1, api::LiveDownloadLogs());

    EXPECT_EQ(std::vector<std::string>{"Success|Live Tuner log files successfully read.|64"},
              w.boxes());
    ByteArray expected = {kBlock >> 8, kBlock & 0xFF};
    expected.insert(expected.end(), pages.begin(), pages.end());
    EXPECT_EQ(expected, test::TempDir::read(out));
}

TEST_P(PacketGaps, MapReadsBackExactly) {
    test::LiveTunerWorld w;
    w.tuner->setLatencyMs(3);
    w.tuner->setPacketGapMs(GetParam());
    CByteArray map = pattern(1500, 9);
    ASSERT_EQ(1, api::WriteMapToLiveTuner(map, "ride.map"));
    ASSERT_EQ(std::vector<std::string>{"Success|ECU map file successfully copied.|64"}, w.boxes());
    const LiveTunerStatus& status = w.tuner->status();

    LiveTunerLink links;
    ASSERT_EQ(1, OpenLiveTuner(links));
    // The name block: the name, zeros to the end of the block's data, the spare bytes erased.
    ByteArray name;
    BlockCursor nameCursor{area::kMap, status.mapNameBlock, kBlock, 0, 0xFFFF};
    ASSERT_EQ(0, ReadBlocks(links, name, {}, nameCursor));
    ByteArray expectedName(kBlock - kBlockOverhead, 0);
    std::copy_n("ride.map", 8, expectedName.begin());
    expectedName.resize(kBlock, 0xFF);
    EXPECT_EQ(expectedName, name);

    // The map's blocks, 512 data bytes each.
    ByteArray blocks;
    BlockCursor mapCursor{area::kMap, status.mapBlock, kBlock, 0, 0xFFFF};
    for (int b = 0; b < 3; ++b) {
        mapCursor.check = 0xFFFF;
        ASSERT_EQ(0, ReadBlocks(links, blocks, {}, mapCursor));
    }
    ByteArray readBack;
    for (int b = 0; b < 3; ++b) {
        const auto from = blocks.begin() + b * kBlock;
        readBack.insert(readBack.end(), from, from + (kBlock - kBlockOverhead));
    }
    readBack.resize(map.size());
    EXPECT_EQ(map, readBack);
}

INSTANTIATE_TEST_SUITE_P(UsbPacing, PacketGaps, ::testing::Values(0, 1, 2, 3, 8), gapName);
