#include "logdata/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "device/LogRecord.h"
#include "logdata/Channels.h"
#include "platform/posix/FileIo.h"
#include "platform/posix/UniqueFd.h"

namespace dornick {
namespace {

bool ValidPageSize(uint16_t size) {
    return size == kSmallPageSize || size == kLargePageSize;
}

struct TrailerWords {
    uint16_t log, used, recordSize, count, endMarker;
};

TrailerWords ReadTrailer(const unsigned char* page, uint16_t pageSize) {
    const unsigned char* t = page + pageSize;
    return {ReadBe16(t - PageTrailer::kLogNumber), ReadBe16(t - PageTrailer::kBytesUsed),
            ReadBe16(t - PageTrailer::kRecordSize), ReadBe16(t - PageTrailer::kRecordCount),
            ReadBe16(t - PageTrailer::kEndMarker)};
}

// A trailer that can be true: the page is then read as its log's. A trailer claiming records
// past the bytes used or the data area, or of a size no record has, would make the page's
// records overlap or run into the next page's.
bool CanBeTrue(const TrailerWords& t, uint16_t pageSize) {
    return t.log < kMaxLogs &&
           (t.recordSize == LogRecord::kShortSize || t.recordSize == LogRecord::kFullSize) &&
           uint32_t{t.count} * t.recordSize <= t.used && t.used <= pageSize - kPageTrailerSize;
}

// Time stamp (ms) of record i of a page: the last four bytes of the record.
uint32_t RecordTime(const unsigned char* data, uint16_t pageSize, const LogRecordPage& p,
                    uint32_t i) {
    const unsigned char* end = data + std::size_t{p.page} * pageSize + (i + 1) * p.recordSize;
    return uint32_t{ReadBe16(end - 4)} * 1000u + ReadBe16(end - 2);
}

}  // namespace

void LogDirectory::Clear() {
    const std::size_t filled = std::min<std::size_t>(logCount, entries.size());
    if (entries.size() != kMaxLogs)
        entries.assign(kMaxLogs, LogDirectoryEntry{});
    else
        std::fill_n(entries.begin(), filled, LogDirectoryEntry{});
    recordPages.clear();
    pageSize = 0;
    byteCount = 0;
    logCount = 0;
}

int ParseLogPages(uint16_t pageSize, const std::vector<unsigned char>& data, LogDirectory& dir) {
    dir.Clear();
    dir.pageSize = pageSize;
    if (!ValidPageSize(pageSize)) return 0;

    const std::size_t pages = data.size() / pageSize;
    dir.byteCount = static_cast<uint32_t>(pages * pageSize);

    // First the pages of each log, so that the pages holding records can be grouped by log.
    constexpr uint32_t kNoLog = std::numeric_limits<uint32_t>::max();
    uint32_t lastLog = kNoLog;  // the log of the file's last page that belongs to one
    std::size_t lastLogPage = 0;
    uint32_t highestLog = 0;
    for (std::size_t k = 0; k < pages; ++k) {
        const TrailerWords t = ReadTrailer(data.data() + k * pageSize, pageSize);
        if (!CanBeTrue(t, pageSize)) continue;
        LogDirectoryEntry& e = dir.entries[t.log];
        if (e.pageCount++ == 0) {
            e.firstPage = static_cast<uint32_t>(k);
            e.bytesPerPage = t.used;
        }
        e.recordSize = t.recordSize;
        e.recordCount = static_cast<uint16_t>(e.recordCount + t.count);
        if (t.count > 0) ++e.recordPageCount;
        lastLog = t.log;
        lastLogPage = k;
        highestLog = std::max<uint32_t>(highestLog, t.log);
    }
    if (lastLog == kNoLog) return 0;
    dir.logCount = highestLog + 1;

    std::size_t recordPages = 0;
    for (uint32_t log = 0; log < dir.logCount; ++log) {
        LogDirectoryEntry& e = dir.entries[log];
        e.firstRecordPage = static_cast<uint32_t>(recordPages);
        recordPages += e.recordPageCount;
        e.recordPageCount = 0;  // counted again as the pages are placed
    }
    dir.recordPages.resize(recordPages);

    // Then the records' places and the logs' times. A log may end on a page that holds no
    // record (the live logger closes a log whose last page filled up with an empty end page):
    // its end is the time of the record before.
    auto lastRecordTime = [&](const LogDirectoryEntry& e) -> uint32_t {
        if (!e.HasRecords()) return 0;
        const LogRecordPage& p = dir.recordPages[e.firstRecordPage + e.recordPageCount - 1];
        return RecordTime(data.data(), pageSize, p, p.count - 1u);
    };
    bool lastLogEnded = false;
    for (std::size_t k = 0; k < pages; ++k) {
        const TrailerWords t = ReadTrailer(data.data() + k * pageSize, pageSize);
        if (!CanBeTrue(t, pageSize)) continue;
        LogDirectoryEntry& e = dir.entries[t.log];
        if (t.count > 0) {
            LogRecordPage& p = dir.recordPages[e.firstRecordPage + e.recordPageCount];
            p.page = static_cast<uint32_t>(k);
            p.firstRecord = 0;
            if (e.HasRecords()) {
                const LogRecordPage& before = *(&p - 1);
                p.firstRecord = before.firstRecord + before.count;
            }
            p.count = t.count;
            p.recordSize = t.recordSize;
            if (!e.HasRecords()) e.startTime = RecordTime(data.data(), pageSize, p, 0);
            ++e.recordPageCount;
        }
        if (t.endMarker == kLastPageMarker) {
            e.lastPage = static_cast<uint32_t>(k);
            e.endTime = lastRecordTime(e);
            if (t.log == lastLog) lastLogEnded = true;
        }
    }
    // The file's last log without an end marker ends on its last page.
    if (!lastLogEnded) {
        LogDirectoryEntry& last = dir.entries[lastLog];
        last.lastPage = static_cast<uint32_t>(lastLogPage);
        last.endTime = lastRecordTime(last);
    }
    return 1;
}

int ParseLogBytes(const unsigned char* bytes, std::size_t size, std::vector<unsigned char>& data,
                  LogDirectory& dir) {
    data.clear();
    if (bytes == nullptr || size < kLogFileHeaderSize) {
        dir.Clear();
        return 0;
    }
    const uint16_t pageSize = ReadBe16(bytes);
    if (!ValidPageSize(pageSize)) {
        dir.Clear();
        dir.pageSize = pageSize;
        return 0;
    }
    const std::size_t body = size - kLogFileHeaderSize;
    data.assign(bytes + kLogFileHeaderSize, bytes + kLogFileHeaderSize + body - body % pageSize);
    return ParseLogPages(pageSize, data, dir);
}

int ParseLogFile(const std::string& path, std::vector<unsigned char>& data, LogDirectory& dir) {
    data.clear();
    dir.Clear();
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return 0;

    unsigned char header[kLogFileHeaderSize];
    std::size_t got = 0;
    if (!ReadAll(fd.get(), header, sizeof header, got) || got != sizeof header) return 0;
    const uint16_t pageSize = ReadBe16(header);
    dir.pageSize = pageSize;
    if (!ValidPageSize(pageSize)) return 0;

    // Read the pages straight into the data array: one buffer, no copies.
    struct stat st {};
    std::size_t expected = 0;
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size > static_cast<off_t>(kLogFileHeaderSize)) {
        expected = static_cast<std::size_t>(st.st_size) - kLogFileHeaderSize;
        expected -= expected % pageSize;
    }
    std::size_t filled = 0;
    bool readOk = true;
    if (expected > 0) {
        data.resize(expected);
        readOk = ReadAll(fd.get(), data.data(), expected, filled);
    }
    // Not a regular file, or it grew since fstat: take further pages one by one.
    if (readOk && filled == expected) {
        unsigned char page[kLargePageSize];
        for (;;) {
            std::size_t n = 0;
            readOk = ReadAll(fd.get(), page, pageSize, n);
            if (!readOk || n < pageSize) break;
            data.insert(data.end(), page, page + pageSize);
            filled += pageSize;
        }
    }
    data.resize(filled - filled % pageSize);
    if (data.capacity() - data.size() > data.size() / 4) data.shrink_to_fit();

    const bool closeOk = fd.close();
    if (!readOk || !closeOk) {
        data.clear();
        dir.Clear();
        return 0;
    }
    return ParseLogPages(pageSize, data, dir);
}

int32_t RecordOffset(const LogDirectory& dir, int logNumber, int32_t r) {
    if (logNumber < 0 || static_cast<uint32_t>(logNumber) >= kMaxLogs ||
        static_cast<std::size_t>(logNumber) >= dir.entries.size() || r < 0)
        return -1;
    const LogDirectoryEntry& e = dir.entries[static_cast<std::size_t>(logNumber)];
    if (!e.HasRecords() ||
        std::size_t{e.firstRecordPage} + e.recordPageCount > dir.recordPages.size())
        return -1;
    const LogRecordPage* pages = dir.recordPages.data() + e.firstRecordPage;
    const uint32_t n = e.recordPageCount;
    const uint32_t record = static_cast<uint32_t>(r);
    // Every page of a log holds as many records as its first, but for the last: try that page
    // before searching.
    uint32_t i = record / pages[0].count;
    if (i >= n || record < pages[i].firstRecord ||
        record >= pages[i].firstRecord + pages[i].count) {
        const LogRecordPage* after = std::upper_bound(
            pages, pages + n, record,
            [](uint32_t rec, const LogRecordPage& p) { return rec < p.firstRecord; });
        i = static_cast<uint32_t>(after - pages) - 1;
    }
    const LogRecordPage& p = pages[i];
    const uint32_t within = record - p.firstRecord;
    // Past the page's records only at the log's end.
    if (within > p.count || (within == p.count && i + 1 != n)) return -1;
    const int64_t offset = int64_t{p.page} * dir.pageSize + int64_t{within} * p.recordSize;
    if (offset > std::numeric_limits<int32_t>::max()) return -1;
    return static_cast<int32_t>(offset);
}

}  // namespace dornick
