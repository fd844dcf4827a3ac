/*
 * Builds the log page image step by step: addRecord gathers records in a pending buffer, flushPage
 * turns that buffer into a page with its trailer, and endLog closes the log with the end marker. A
 * log is opened automatically for the first record when none is open. fileBytes and writeFile put
 * the page size in front of the closed pages.
 */
#include "sim/LogImageBuilder.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "device/BigEndian.h"
#include "device/LogPage.h"

namespace dornick::sim {

LogImageBuilder::LogImageBuilder(uint16_t pageSize, EndStyle endStyle)
    : pageSize_(pageSize < 64 ? 64 : pageSize), endStyle_(endStyle) {}

void LogImageBuilder::beginLog(uint16_t recordSize) {
    if (open_) endLog();
    recordSize_ = recordSize;
    logNumber_ = nextLog_++;
    open_ = true;
    logPages_ = 0;
    pending_.clear();
    pendingCount_ = 0;
}

bool LogImageBuilder::addRecord(const std::vector<unsigned char>& record) {
    if (record.empty() || record.size() > dataAreaSize()) return false;
    if (!open_) beginLog(static_cast<uint16_t>(record.size()));
    if (record.size() != recordSize_) return false;
    pending_.insert(pending_.end(), record.begin(), record.end());
    ++pendingCount_;
    // A page is closed as soon as the next record would not fit.
    if (pending_.size() + recordSize_ > dataAreaSize()) flushPage(false);
    return true;
}

void LogImageBuilder::endLog() {
    if (!open_) return;
    // An end page is written when records are pending, when the log has no page yet (an empty log
    // still gets one), or when the style asks for an extra page.
    if (pendingCount_ > 0 || logPages_ == 0 || endStyle_ == EndStyle::EmptyEndPage) {
        flushPage(true);
    } else {
        // The log ended exactly on a full page: mark that page.
        WriteBe16(pages_.data() + pages_.size() - PageTrailer::kEndMarker, 0xFFFF);
    }
    open_ = false;
}

void LogImageBuilder::flushPage(bool last) {
    const std::size_t at = pages_.size();
    // The page starts as all 0xFF, so the bytes after the last record stay 0xFF.
    pages_.resize(at + pageSize_, 0xFF);
    unsigned char* page = pages_.data() + at;
    std::copy(pending_.begin(), pending_.end(), page);
    unsigned char* t = page + dataAreaSize();
    WriteBe16(t + 0, static_cast<uint16_t>(logNumber_));
    WriteBe16(t + 2, static_cast<uint16_t>(pending_.size()));
    WriteBe16(t + 4, recordSize_);
    WriteBe16(t + 6, pendingCount_);
    WriteBe16(t + 8, 0);
    WriteBe16(t + 10, last ? 0xFFFF : 0);
    // The sequence number is the page's index in the whole image, not within its log.
    WriteBe16(t + 12, static_cast<unsigned>(at / pageSize_));
    WriteBe16(t + 14, 0);
    pending_.clear();
    pendingCount_ = 0;
    ++logPages_;
}

std::vector<unsigned char> LogImageBuilder::fileBytes() const {
    std::vector<unsigned char> f;
    f.reserve(2 + pages_.size());
    f.push_back(static_cast<unsigned char>(pageSize_ >> 8));
    f.push_back(static_cast<unsigned char>(pageSize_));
    f.insert(f.end(), pages_.begin(), pages_.end());
    return f;
}

bool LogImageBuilder::writeFile(const std::string& path) const {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    const unsigned char header[2] = {static_cast<unsigned char>(pageSize_ >> 8),
                                     static_cast<unsigned char>(pageSize_)};
    bool ok = std::fwrite(header, 1, 2, f.get()) == 2 &&
              std::fwrite(pages_.data(), 1, pages_.size(), f.get()) == pages_.size();
    // fclose runs even after a failed write, and its failure also makes the result false.
    // release() keeps the deleter from closing the file a second time.
    ok = std::fclose(f.release()) == 0 && ok;
    return ok;
}

}  // namespace dornick::sim
