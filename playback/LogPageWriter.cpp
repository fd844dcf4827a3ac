/*
 * Fills a live log page by page: Begin resets every counter, EndsLog decides whether a record must
 * start a new log, Add appends it to the held page, Page renders that page with its trailer, and
 * NextPage and NextLog advance the counters once a page or log has been written. The counters are
 * shared fields, so the trailer of each page reflects the calls made since the last NextPage.
 */
#include "playback/LogPageWriter.h"

#include <algorithm>

#include "device/BigEndian.h"

namespace dornick {

void LogPageWriter::Begin(int32_t recordSize) {
    pageLogNumber = 0;
    pageRecordSize = recordSize;
    pageSequence = 0;
    logRecords = 0;
    pageBuffer_.clear();
    pageBytesUsed = 0;
    pageRecordCount = 0;
    pageEndMarker = 0;
}

bool LogPageWriter::EndsLog(size_t size) const {
    // The size is widened to 64 bits before the comparison, so a huge size can never wrap to match
    // the log's record size.
    return logRecords >= kMaxLogRecords ||
           (static_cast<int64_t>(size) != pageRecordSize && logRecords > 0);
}

bool LogPageWriter::Add(const unsigned char* record, size_t size) {
    // The first record of a log fixes the size that later records are checked against.
    if (logRecords == 0) pageRecordSize = static_cast<int32_t>(size);
    pageBuffer_.insert(pageBuffer_.end(), record, record + size);
    pageBytesUsed += static_cast<int32_t>(size);
    pageRecordCount += 1;
    logRecords += 1;
    // The check is whether one more record of this size would overflow. With a 100-byte area and
    // 30-byte records, the third gives 30 + 90 = 120 > 100, so the page is complete at three.
    return pageRecordSize + pageBytesUsed > static_cast<int32_t>(kDataAreaSize);
}

std::vector<unsigned char> LogPageWriter::Page() const {
    std::vector<unsigned char> page(kPageSize, 0xFF);
    // Bytes past the data area are dropped; the gap up to it keeps its 0xFF fill.
    std::copy_n(pageBuffer_.begin(), std::min(pageBuffer_.size(), kDataAreaSize), page.begin());
    unsigned char* t = page.data() + kDataAreaSize;
    const int32_t words[8] = {pageLogNumber,
                              pageBytesUsed,
                              pageRecordSize,
                              pageRecordCount,
                              0,
                              pageEndMarker,
                              pageSequence,
                              0};
    // Only the low 16 bits are written: a sequence of 65536 appears as 0.
    for (int i = 0; i < 8; ++i) WriteBe16(t + 2 * i, static_cast<uint16_t>(words[i] & 0xFFFF));
    return page;
}

void LogPageWriter::NextPage() {
    pageBuffer_.clear();
    pageSequence += 1;
    pageBytesUsed = 0;
    pageRecordCount = 0;
    pageEndMarker = 0;
}

// Page counters are untouched here, and the sequence carries on across logs; NextPage clears the
// page.
void LogPageWriter::NextLog(int32_t recordSize) {
    pageLogNumber += 1;
    pageRecordSize = recordSize;
    logRecords = 0;
}

}  // namespace dornick
