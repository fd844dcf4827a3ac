#include "logdata/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "device/LogRecord.h"
#include "logdata/Channels.h"
#include "platform/posix/FileIo.h"
#include "platform/posix/UniqueFd.h"

namespace dornick {
namespace {

constexpr uint32_t kNoLog = std::numeric_limits<uint32_t>::max();

bool ValidPageSize(uint16_t size) {
    return size == kSmallPageSize || size == kLargePageSize;
}

uint16_t TrailerWord(const unsigned char* page, uint16_t pageSize, std::size_t fromEnd) {
    return ReadBe16(page + pageSize - fromEnd);
}

// Time stamp (ms) in the 4 bytes before `pageOffset`; 0 when that offset
// does not end inside the page's data area.
uint32_t TimeBefore(const unsigned char* page, uint16_t pageSize, uint16_t pageOffset) {
    if (pageOffset < 4 || pageOffset > pageSize - kPageTrailerSize) return 0;
    const unsigned char* p = page + pageOffset - 4;
    return uint32_t{ReadBe16(p)} * 1000u + ReadBe16(p + 2);
}

}  // namespace

void LogDirectory::Clear() {
    pageSize = 0;
    byteCount = 0;
    logCount = 0;
    entries.assign(kMaxLogs, LogDirectoryEntry{});
}

int ParseLogPages(uint16_t pageSize, const std::vector<unsigned char>& data, LogDirectory& dir) {
    dir.Clear();
    dir.pageSize = pageSize;
    if (!ValidPageSize(pageSize)) return 0;

    const std::size_t pages = data.size() / pageSize;
    dir.byteCount = static_cast<uint32_t>(pages * pageSize);

    uint32_t current = kNoLog;    // log of the previous page; none after a skipped page
    uint32_t lastLog = kNoLog;    // the file's last log
    std::size_t lastLogPage = 0;  // last page that belonged to a log
    // The time of the current log's last record so far, and of the file's last log. A log may
    // end on a page that holds no record (the live logger closes a log whose last page filled
    // up with an empty end page): its end is the time of the record before.
    uint32_t currentEnd = 0, lastLogEnd = 0;
    for (std::size_t k = 0; k < pages; ++k) {
        const unsigned char* page = data.data() + k * pageSize;
        const uint16_t log = TrailerWord(page, pageSize, PageTrailer::kLogNumber);
        const uint16_t used = TrailerWord(page, pageSize, PageTrailer::kBytesUsed);
        const uint16_t recSize = TrailerWord(page, pageSize, PageTrailer::kRecordSize);
        const uint16_t count = TrailerWord(page, pageSize, PageTrailer::kRecordCount);
        const uint16_t marker = TrailerWord(page, pageSize, PageTrailer::kEndMarker);
        // No directory entry for such a log number: the page is skipped, and
        // it ends the log before it, whose pages must be contiguous.
        if (log >= kMaxLogs) {
            current = kNoLog;
            continue;
        }

        LogDirectoryEntry& e = dir.entries[log];
        if (log != current) {
            current = log;
            e.firstPage = static_cast<uint32_t>(k);
            e.bytesPerPage = used;
            e.startTime = TimeBefore(page, pageSize, recSize);
            currentEnd = 0;
        }
        e.recordSize = recSize;
        if (used > 0) currentEnd = TimeBefore(page, pageSize, used);
        if (marker == kLastPageMarker) {
            e.lastPage = static_cast<uint32_t>(k);
            e.endTime = currentEnd;
        }
        e.recordCount = static_cast<uint16_t>(e.recordCount + count);
        lastLog = log;
        lastLogPage = k;
        lastLogEnd = currentEnd;
    }

    if (lastLog == kNoLog) return 0;
    dir.logCount = lastLog + 1;
    LogDirectoryEntry& last = dir.entries[lastLog];
    if (last.endTime == 0) {
        last.lastPage = static_cast<uint32_t>(lastLogPage);
        last.endTime = lastLogEnd;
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
    const LogDirectoryEntry& e = dir.entries[logNumber];
    if (e.bytesPerPage == 0) return 0;
    const int64_t p = int64_t{r} * e.recordSize;
    const int64_t offset =
        (int64_t{e.firstPage} + p / e.bytesPerPage) * dir.pageSize + p % e.bytesPerPage;
    if (offset > std::numeric_limits<int32_t>::max()) return -1;
    return static_cast<int32_t>(offset);
}

}  // namespace dornick
