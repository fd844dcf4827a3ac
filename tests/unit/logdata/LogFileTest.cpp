#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "logdata/DecodedSample.h"
#include "logdata/LogFile.h"
#include "unit/logdata/LogTestRecords.h"

namespace dornick {
namespace {

using testing::Bytes;
using testing::MakeFile;
using testing::MakeLogPage;
using testing::MakePage;
using testing::Trailer;

int Parse(const Bytes& file, Bytes& data, LogDirectory& dir) {
    return ParseLogBytes(file.data(), file.size(), data, dir);
}

// Decodes every record the directory promises for every log; returns how
// many decoded. Out-of-range offsets must simply be rejected.
int DecodeAll(const Bytes& data, const LogDirectory& dir, int extra = 0) {
    int good = 0;
    DecodedSample s;
    for (uint32_t log = 0; log < dir.logCount; ++log) {
        for (int r = 0; r < dir.entries[log].recordCount + extra; ++r) {
            uint8_t type = 0;
            good += DecodeLogRecord(data, RecordOffset(dir, static_cast<int>(log), r), {}, s, type);
        }
    }
    return good;
}

class TempFile {
public:
    explicit TempFile(const Bytes& bytes) {
        char name[] = "/tmp/dornick-logfile-XXXXXX";
        const int fd = mkstemp(name);
        path_ = name;
        if (fd >= 0) {
            if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                path_.clear();
            close(fd);
        }
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(ParseLogFile, HeaderOnlyIsRejected) {
    Bytes data;
    LogDirectory dir;
    EXPECT_EQ(Parse(MakeFile(264, {}), data, dir), 0);
    EXPECT_EQ(dir.logCount, 0u);
    TempFile f(MakeFile(528, {}));
    EXPECT_EQ(ParseLogFile(f.path(), data, dir), 0);
}

TEST(ParseLogFile, RejectsOtherPageSizesAndMissingFiles) {
    Bytes data;
    LogDirectory dir;
    for (uint16_t size : {0, 256, 512, 263, 0xFFFF}) {
        Bytes file = MakeFile(528, {MakeLogPage(528, 0, false, 0, 3, true)});
        file[0] = static_cast<unsigned char>(size >> 8);
        file[1] = static_cast<unsigned char>(size);
        EXPECT_EQ(Parse(file, data, dir), 0) << size;
        EXPECT_EQ(dir.logCount, 0u);
    }
    EXPECT_EQ(Parse(Bytes{0x02}, data, dir), 0);
    EXPECT_EQ(ParseLogFile("/nonexistent/dir/x.ltl", data, dir), 0);
    EXPECT_EQ(ParseLogFile("/tmp", data, dir), 0);  // a directory: the read fails
}

TEST(ParseLogFile, ThreeSmallPagesGiveByteCount792) {
    const Bytes file = MakeFile(264, {MakeLogPage(264, 0, false, 0, 7, false, 0),
                                      MakeLogPage(264, 0, false, 7, 7, false, 1),
                                      MakeLogPage(264, 0, false, 14, 2, true, 2)});
    ASSERT_EQ(file[0], 0x01);
    ASSERT_EQ(file[1], 0x08);
    TempFile f(file);
    Bytes data;
    LogDirectory dir;
    ASSERT_EQ(ParseLogFile(f.path(), data, dir), 1);
    EXPECT_EQ(dir.byteCount, 792u);
    EXPECT_EQ(data.size(), 792u);
    EXPECT_EQ(dir.pageSize, 264);
    EXPECT_EQ(dir.logCount, 1u);
    const LogDirectoryEntry& e = dir.entries[0];
    EXPECT_EQ(e.firstPage, 0);
    EXPECT_EQ(e.lastPage, 2);
    EXPECT_EQ(e.recordSize, 34);
    EXPECT_EQ(e.bytesPerPage, 238);
    EXPECT_EQ(e.recordCount, 16);
    EXPECT_EQ(e.startTime, 0u);
    EXPECT_EQ(e.endTime, 15u * 1000 + 15);
    // Every record is where RecordOffset says: record r carries r seconds.
    DecodedSample s;
    for (int r = 0; r < 16; ++r) {
        uint8_t type = 0;
        ASSERT_TRUE(DecodeLogRecord(data, RecordOffset(dir, 0, r), {}, s, type)) << r;
        char want[32];
        std::snprintf(want, sizeof want, "%d.%03d", r, r);
        EXPECT_EQ(s.sampleTimeText, want);
    }
}

TEST(ParseLogFile, FileAndByteFormsAgreeAndIgnoreATrailingPartialPage) {
    Bytes file = MakeFile(
        528, {MakeLogPage(528, 0, true, 0, 9, false), MakeLogPage(528, 0, true, 9, 4, true, 1),
              MakeLogPage(528, 1, false, 100, 15, true, 2)});
    file.insert(file.end(), 100, 0x55);
    TempFile f(file);
    Bytes a, b;
    LogDirectory da, db;
    ASSERT_EQ(ParseLogFile(f.path(), a, da), 1);
    ASSERT_EQ(Parse(file, b, db), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(da.byteCount, 3u * 528);
    EXPECT_EQ(da.logCount, 2u);
    EXPECT_EQ(da.entries[1].firstPage, 2);
    EXPECT_EQ(da.entries[1].startTime, 100u * 1000 + 100);
    EXPECT_EQ(da.entries[1].endTime, 114u * 1000 + 114);
    EXPECT_EQ(da.entries[0].recordCount, db.entries[0].recordCount);
    // 13 full records and all 15 short ones: the last short record starts 52
    // bytes before the end of the data, which holds its 34 bytes.
    EXPECT_EQ(DecodeAll(a, da), 13 + 15);
}

TEST(ParseLogFile, LastRecordOfAFullSmallPageStillDecodes) {
    const Bytes file = MakeFile(264, {MakeLogPage(264, 0, false, 0, 7, true)});
    Bytes data;
    LogDirectory dir;
    ASSERT_EQ(Parse(file, data, dir), 1);
    EXPECT_EQ(DecodeAll(data, dir), 7);
}

TEST(ParseLogFile, LogsWithoutEndMarker) {
    // Log 0 has no end marker and is followed by log 1, also without one.
    const Bytes file = MakeFile(528, {MakeLogPage(528, 0, false, 0, 15, false, 0),
                                      MakeLogPage(528, 1, false, 20, 15, false, 1),
                                      MakeLogPage(528, 1, false, 35, 3, false, 2)});
    Bytes data;
    LogDirectory dir;
    ASSERT_EQ(Parse(file, data, dir), 1);
    EXPECT_EQ(dir.logCount, 2u);
    EXPECT_EQ(dir.entries[0].lastPage, 0);
    EXPECT_EQ(dir.entries[0].endTime, 0u);
    EXPECT_EQ(dir.entries[1].lastPage, 2);
    EXPECT_EQ(dir.entries[1].endTime, 37u * 1000 + 37);
    EXPECT_EQ(dir.entries[1].recordCount, 18);
}

// A log that ends on a page without records (the live logger closes a log whose last page
// filled up with an empty end page) ends at its last record, not at 0.
TEST(ParseLogFile, AnEmptyEndPageEndsTheLogAtItsLastRecord) {
    const Bytes emptyEnd0 = MakePage(528, {}, {0, 0, 34, 0, 0xFFFF, 1});
    const Bytes emptyEnd1 = MakePage(528, {}, {1, 0, 55, 0, 0xFFFF, 4});
    const Bytes emptyUnmarked = MakePage(528, {}, {1, 0, 55, 0, 0, 4});
    struct Case {
        const char* name;
        std::vector<Bytes> pages;
        uint32_t end0, end1;
    };
    const Case cases[] = {
        {"one log", {MakeLogPage(528, 0, false, 0, 15, false, 0), emptyEnd0}, 14u * 1000 + 14, 0},
        {"two logs, each with an empty end page",
         {MakeLogPage(528, 0, false, 0, 15, false, 0), emptyEnd0,
          MakeLogPage(528, 1, true, 30, 9, false, 2), MakeLogPage(528, 1, true, 39, 9, false, 3),
          emptyEnd1},
         14u * 1000 + 14,
         47u * 1000 + 47},
        {"the file's last log without an end marker",
         {MakeLogPage(528, 1, true, 30, 9, false, 0), emptyUnmarked},
         0,
         38u * 1000 + 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data;
        LogDirectory dir;
        ASSERT_EQ(Parse(MakeFile(528, c.pages), data, dir), 1);
        EXPECT_EQ(dir.entries[0].endTime, c.end0);
        EXPECT_EQ(dir.entries[1].endTime, c.end1);
        EXPECT_EQ(dir.entries[dir.logCount - 1].lastPage, c.pages.size() - 1);
    }
}

// Times of the records of a log in the order RecordOffset walks them: record i of the pages
// made by MakeLogPage carries i seconds.
std::vector<int> RecordSeconds(const Bytes& data, const LogDirectory& dir, int log) {
    std::vector<int> seconds;
    DecodedSample s;
    for (int r = 0; r < dir.entries[size_t(log)].recordCount; ++r) {
        uint8_t type = 0;
        if (DecodeLogRecord(data, RecordOffset(dir, log, r), {}, s, type))
            seconds.push_back(std::stoi(s.sampleTimeText.str()));
    }
    return seconds;
}

std::vector<int> Range(int first, int count) {
    std::vector<int> v;
    for (int i = first; i < first + count; ++i) v.push_back(i);
    return v;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A log whose number comes back, after another log or after a page of no log, goes on where it
// stopped: none of its records is lost, none is read twice, and none of the page between.
TEST(ParseLogFile, ALogNumberSeenAgainGoesOn) {
    const Bytes noLog = MakeLogPage(528, 0xFFFF, false, 1000, 15, false, 1);
    const Bytes log1 = MakeLogPage(528, 1, false, 20, 2, true, 1);
    for (const bool anotherLog : {true, false}) {
        const Bytes& between = anotherLog ? log1 : noLog;
        const Bytes file = MakeFile(528, {MakeLogPage(528, 0, false, 0, 15, false, 0), between,
                                          MakeLogPage(528, 0, false, 40, 3, true, 2)});
        Bytes data;
        LogDirectory dir;
        ASSERT_EQ(Parse(file, data, dir), 1);
        const LogDirectoryEntry& e = dir.entries[0];
        EXPECT_EQ(e.firstPage, 0u);
        EXPECT_EQ(e.lastPage, 2u);
        EXPECT_EQ(e.pageCount, 2u);
        EXPECT_EQ(e.startTime, 0u);
        EXPECT_EQ(e.endTime, 42u * 1000 + 42);
        EXPECT_EQ(e.recordCount, 18);
        EXPECT_EQ(RecordSeconds(data, dir, 0), Join(Range(0, 15), Range(40, 3)));
        // Past the log's last record: where the walk stands at its end, then nothing.
        EXPECT_EQ(RecordOffset(dir, 0, 18), 2 * 528 + 3 * 34);
        EXPECT_EQ(RecordOffset(dir, 0, 19), -1);
        if (anotherLog) {
            EXPECT_EQ(dir.logCount, 2u);  // log 1 is kept although log 0 is the file's last
            EXPECT_EQ(RecordSeconds(data, dir, 1), Range(20, 2));
        } else {
            EXPECT_EQ(dir.logCount, 1u);
        }
    }
}

TEST(RecordOffset, KnownAnswerAndBounds) {
    // Log 1 begins on page 3: its record 16 lies at (3 + 1) x 528 + 34.
    const Bytes file = MakeFile(
        528,
        {MakeLogPage(528, 0, false, 0, 15, false, 0), MakeLogPage(528, 0, false, 15, 15, false, 1),
         MakeLogPage(528, 0, false, 30, 1, true, 2), MakeLogPage(528, 1, false, 0, 15, false, 3),
         MakeLogPage(528, 1, false, 15, 5, true, 4)});
    Bytes data;
    LogDirectory dir;
    ASSERT_EQ(Parse(file, data, dir), 1);
    EXPECT_EQ(RecordOffset(dir, 1, 16), 2146);
    EXPECT_EQ(RecordOffset(dir, 1, 0), 3 * 528);
    EXPECT_EQ(RecordOffset(dir, 1, 20), 4 * 528 + 5 * 34);  // the end of the log
    EXPECT_EQ(RecordOffset(dir, 1, 21), -1);
    EXPECT_EQ(RecordOffset(dir, 2, 0), -1);  // no pages
    EXPECT_EQ(RecordOffset(dir, 1, -1), -1);
    EXPECT_EQ(RecordOffset(dir, -1, 0), -1);
    EXPECT_EQ(RecordOffset(dir, 8192, 0), -1);
    // An offset beyond 32 bits is none.
    dir.recordPages = {{5000000, 0, 15, 34}};
    dir.entries[1].firstRecordPage = 0;
    dir.entries[1].recordPageCount = 1;
    EXPECT_EQ(RecordOffset(dir, 1, 0), -1);
}

// Absurd trailers from a damaged or hostile file: a page whose trailer cannot be true belongs to
// no log, the directory stays consistent and nothing reads outside the data.
struct HostileCase {
    const char* name;
    Trailer trailer;
    int result;
    uint32_t logCount;
};

class HostileTrailerTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileTrailerTest, StaysInBounds) {
    const HostileCase& c = GetParam();
    for (uint16_t pageSize : {264, 528}) {
        std::vector<Bytes> recs;
        for (int i = 0; i < 4; ++i) recs.push_back(testing::MakeTimedRecord(true, 1, 2));
        const Bytes page = MakePage(pageSize, recs, c.trailer);
        for (int copies : {1, 3}) {
            std::vector<Bytes> pages(copies, page);
            Bytes data;
            LogDirectory dir;
            ASSERT_EQ(Parse(MakeFile(pageSize, pages), data, dir), c.result) << pageSize;
            EXPECT_EQ(dir.logCount, c.logCount);
            EXPECT_EQ(dir.byteCount, static_cast<uint32_t>(copies * pageSize));
            DecodeAll(data, dir, 3);
            const uint32_t log = c.trailer.logNumber;
            if (log < kMaxLogs) {
                EXPECT_LE(dir.entries[log].startTime, 1002u);
                EXPECT_LE(dir.entries[log].endTime, 1002u);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trailers, HostileTrailerTest,
    ::testing::Values(HostileCase{"LogNumberAbove8191", {8192, 220, 55, 4, 0xFFFF, 0}, 0, 0},
                      HostileCase{"LogNumberFFFF", {0xFFFF, 220, 55, 4, 0xFFFF, 0}, 0, 0},
                      HostileCase{"HighestLogNumber", {8191, 220, 55, 4, 0xFFFF, 0}, 1, 8192},
                      HostileCase{"BytesUsedBeyondPage", {0, 0xFFFF, 55, 4, 0xFFFF, 0}, 0, 0},
                      HostileCase{"BytesUsedIntoTrailer", {0, 527, 55, 4, 0xFFFF, 0}, 0, 0},
                      HostileCase{"RecordSizeBeyondPage", {0, 220, 0xFFFF, 4, 0xFFFF, 0}, 0, 0},
                      HostileCase{"RecordCountOverflow", {0, 220, 55, 0xFFFF, 0, 0}, 0, 0},
                      HostileCase{"BytesUsedSmallerThanARecord", {0, 3, 55, 4, 0xFFFF, 0}, 0, 0},
                      HostileCase{"BytesUsedZero", {0, 0, 55, 4, 0xFFFF, 0}, 0, 0},
                      HostileCase{"RecordSizeZero", {0, 220, 0, 4, 0xFFFF, 0}, 0, 0},
                      HostileCase{"RecordSizeOne", {0, 220, 1, 500, 0xFFFF, 0}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseLogFile, PagesOfUnnumberableLogsAreSkippedButKeepTheirPlace) {
    const Bytes junk = MakePage(528, {}, {9000, 0, 34, 0, 0, 0});
    const Bytes file = MakeFile(528, {junk, MakeLogPage(528, 0, false, 0, 5, true, 1), junk});
    Bytes data;
    LogDirectory dir;
    ASSERT_EQ(Parse(file, data, dir), 1);
    EXPECT_EQ(dir.byteCount, 3u * 528);
    EXPECT_EQ(dir.logCount, 1u);
    EXPECT_EQ(dir.entries[0].firstPage, 1);
    EXPECT_EQ(dir.entries[0].lastPage, 1);
    EXPECT_EQ(DecodeAll(data, dir), 5);
}

// Pages skipped after the file's last log: without an end marker, the log
// ends on its own last page, not on the skipped one.
TEST(ParseLogFile, ASkippedPageAfterTheLastLogKeepsItsEnd) {
    const Bytes junk = MakePage(528, {}, {9000, 0, 34, 0, 0, 0});
    const Bytes file = MakeFile(528, {MakeLogPage(528, 0, false, 0, 15, false, 0),
                                      MakeLogPage(528, 0, false, 15, 4, false, 1), junk});
    Bytes data;
    LogDirectory dir;
    ASSERT_EQ(Parse(file, data, dir), 1);
    EXPECT_EQ(dir.logCount, 1u);
    EXPECT_EQ(dir.entries[0].firstPage, 0);
    EXPECT_EQ(dir.entries[0].lastPage, 1);  // no end marker: the last page of the log
    EXPECT_EQ(dir.entries[0].endTime, 18u * 1000 + 18);
    EXPECT_EQ(DecodeAll(data, dir), 19);
}

// A long live log is written as many logs; those past the file's 65536th page are found where
// they lie, not at the file's start.
TEST(ParseLogFile, LogsPastPage65535AreFoundWhereTheyLie) {
    constexpr std::size_t kPagesBefore = 65536;
    const Bytes first = MakeLogPage(264, 0, false, 0, 1, false, 0);
    const Bytes empty = MakePage(264, {}, {0, 0, 34, 0, 0, 0});
    const Bytes last = MakeLogPage(264, 1, false, 40, 3, true, 0);
    Bytes file = MakeFile(264, {first});
    file.reserve(2 + (kPagesBefore + 1) * 264);
    for (std::size_t k = 1; k < kPagesBefore; ++k)
        file.insert(file.end(), empty.begin(), empty.end());
    file.insert(file.end(), last.begin(), last.end());
    Bytes data;
    LogDirectory dir;
    ASSERT_EQ(Parse(file, data, dir), 1);
    ASSERT_EQ(dir.logCount, 2u);
    EXPECT_EQ(dir.entries[1].firstPage, kPagesBefore);
    EXPECT_EQ(dir.entries[1].lastPage, kPagesBefore);
    DecodedSample s;
    for (int r = 0; r < 3; ++r) {
        uint8_t type = 0;
        ASSERT_TRUE(DecodeLogRecord(data, RecordOffset(dir, 1, r), {}, s, type)) << r;
        EXPECT_EQ(s.sampleTimeText.str(), SampleTimeText(uint16_t(40 + r), uint16_t(40 + r)));
    }
}

TEST(ParseLogFile, SampleFileLoads) {
    const char* dirEnv = std::getenv("DORNICK_TEST_DATA");
    const std::string path = std::string(dirEnv ? dirEnv : "tests/data") + "/sample.ltl";
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << path;
    Bytes data;
    LogDirectory dir;
    ASSERT_EQ(ParseLogFile(path, data, dir), 1);
    EXPECT_GE(dir.logCount, 2u);
    int promised = 0;
    for (uint32_t log = 0; log < dir.logCount; ++log) promised += dir.entries[log].recordCount;
    // Every record decodes, the last short one at the very end of the file too.
    EXPECT_EQ(DecodeAll(data, dir), promised);
    EXPECT_GT(promised, 100);
}

}  // namespace
}  // namespace dornick
