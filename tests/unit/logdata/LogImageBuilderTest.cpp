/*
 * Checks that LogImageBuilder packs records into pages ending in a 16-byte trailer of eight
 * big-endian words, and that its file image parses back. Each test begins a log with a record
 * size, adds records, ends the log, then inspects pageCount, pages or fileBytes. The trailer words
 * checked are the log number, bytes used, record size, record count, end marker and page sequence;
 * words 4 and 7 stay zero.
 */
#include <gtest/gtest.h>

#include <vector>

#include "logdata/DecodedSample.h"
#include "logdata/LogFile.h"
#include "sim/LogImageBuilder.h"
#include "unit/logdata/LogTestRecords.h"

namespace dornick::sim {
namespace {

using dornick::testing::Bytes;

struct Words {
    unsigned w0, w1, w2, w3, w4, w5, w6, w7;
};

// Reads page k's trailer from its last 16 bytes, high byte first; with 528-byte pages, page 1's
// trailer starts at byte 1040.
Words TrailerOf(const Bytes& pages, std::size_t pageSize, std::size_t k) {
    const unsigned char* t = pages.data() + (k + 1) * pageSize - 16;
    auto w = [&](int i) { return unsigned(t[2 * i] << 8 | t[2 * i + 1]); };
    return {w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7)};
}

Bytes Record(bool full, int i) {
    return dornick::testing::MakeTimedRecord(full, static_cast<uint16_t>(i), 0);
}

// A 528-byte page keeps 512 data bytes, room for 15 34-byte records (510 bytes). So 20 records
// leave 5 (170 bytes) on a second page, and both end styles give two pages because that page is
// not full.
TEST(LogImageBuilder, TwentyShortRecordsFillOnePageAndStartAnother) {
    for (auto style :
         {LogImageBuilder::EndStyle::MarkLastPage, LogImageBuilder::EndStyle::EmptyEndPage}) {
        LogImageBuilder b(528, style);
        b.beginLog(34);
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(b.addRecord(Record(false, i)));
        b.endLog();
        ASSERT_EQ(b.pageCount(), 2u);
        const Words p0 = TrailerOf(b.pages(), 528, 0), p1 = TrailerOf(b.pages(), 528, 1);
        EXPECT_EQ(p0.w0, 0u);
        EXPECT_EQ(p0.w1, 510u);
        EXPECT_EQ(p0.w2, 34u);
        EXPECT_EQ(p0.w3, 15u);
        EXPECT_EQ(p0.w5, 0u);
        EXPECT_EQ(p0.w6, 0u);
        EXPECT_EQ(p1.w1, 170u);
        EXPECT_EQ(p1.w3, 5u);
        // Only the last page carries the 0xFFFF marker, and the sequence word counts pages from 0.
        EXPECT_EQ(p1.w5, 0xFFFFu);
        EXPECT_EQ(p1.w6, 1u);
        EXPECT_EQ(p1.w4 | p1.w7, 0u);
        EXPECT_EQ(b.pages()[510], 0xFF);  // unused data bytes are erased
        EXPECT_EQ(b.pages()[528 + 170], 0xFF);
    }
}

// Nine 55-byte records use 495 of 512 data bytes, so page 0 is full. The builder made without a
// style marks page 0 itself, while EmptyEndPage adds an empty second page that holds the marker.
TEST(LogImageBuilder, LogEndingOnAFullPage) {
    LogImageBuilder marked(528), live(528, LogImageBuilder::EndStyle::EmptyEndPage);
    for (LogImageBuilder* b : {&marked, &live}) {
        b->beginLog(55);
        for (int i = 0; i < 9; ++i) b->addRecord(Record(true, i));
        b->endLog();
    }
    ASSERT_EQ(marked.pageCount(), 1u);
    EXPECT_EQ(TrailerOf(marked.pages(), 528, 0).w5, 0xFFFFu);
    EXPECT_EQ(TrailerOf(marked.pages(), 528, 0).w1, 495u);
    ASSERT_EQ(live.pageCount(), 2u);
    EXPECT_EQ(TrailerOf(live.pages(), 528, 0).w1, 495u);
    EXPECT_EQ(TrailerOf(live.pages(), 528, 0).w3, 9u);
    EXPECT_EQ(TrailerOf(live.pages(), 528, 0).w5, 0u);
    const Words end = TrailerOf(live.pages(), 528, 1);
    EXPECT_EQ(end.w1, 0u);
    EXPECT_EQ(end.w3, 0u);
    EXPECT_EQ(end.w5, 0xFFFFu);
}

// beginLog(34) fixes the record size, so a 55-byte record is refused and a 34-byte one taken.
TEST(LogImageBuilder, RefusesARecordOfAnotherKind) {
    LogImageBuilder b(264);
    b.beginLog(34);
    EXPECT_FALSE(b.addRecord(Record(true, 0)));
    EXPECT_TRUE(b.addRecord(Record(false, 0)));
}

TEST(LogImageBuilder, ImagesReadBackRecordForRecord) {
    for (uint16_t pageSize : {264, 528}) {
        LogImageBuilder b(pageSize);
        const int counts[] = {40, 1, 0, 37};
        int stamp = 0;
        for (int log = 0; log < 4; ++log) {
            const bool full = log % 2 == 1;
            b.beginLog(full ? 55 : 34);
            for (int i = 0; i < counts[log]; ++i) b.addRecord(Record(full, stamp + i));
            b.endLog();
            stamp += 1000;
        }
        const Bytes file = b.fileBytes();
        Bytes data;
        LogDirectory dir;
        ASSERT_EQ(ParseLogBytes(file.data(), file.size(), data, dir), 1);
        EXPECT_EQ(data, b.pages());
        ASSERT_EQ(dir.logCount, 4u);
        for (int log = 0; log < 4; ++log) {
            const LogDirectoryEntry& e = dir.entries[log];
            EXPECT_EQ(e.recordCount, counts[log]);
            if (counts[log] == 0) continue;
            // Times are in milliseconds: log 3 starts at 3000 s, giving 3000000, and its 37th
            // record at 3036 s gives 3036000.
            EXPECT_EQ(e.startTime, 1000u * 1000 * log);
            EXPECT_EQ(e.endTime, 1000u * (1000 * log + counts[log] - 1));
            DecodedSample s;
            int good = 0;
            for (int r = 0; r < counts[log]; ++r) {
                uint8_t type = 0;
                good += DecodeLogRecord(data, RecordOffset(dir, log, r), {}, s, type);
            }
            EXPECT_EQ(good, counts[log]) << pageSize << " log " << log;
        }
    }
}

}  // namespace
}  // namespace dornick::sim
