#pragma once
// Packs log records into log pages as the Live Tuner keeps them in its log memory: whole
// records from page offset 0, 0xFF after the last one, and a 16-byte trailer of eight
// big-endian words (log number, bytes used, record size, record count, 0, end marker on a
// log's last page, page sequence, 0). Several logs follow one another; each log holds one
// record kind. The pages can be handed to a simulated Live Tuner or written as a .ltl file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dornick::sim {

class LogImageBuilder {
public:
    // How a log that ends exactly on a full page is closed.
    enum class EndStyle {
        MarkLastPage,  // the full page itself carries the end marker
        EmptyEndPage,  // an extra empty page carries it, as the live page writer does
    };

    explicit LogImageBuilder(uint16_t pageSize = 528, EndStyle endStyle = EndStyle::MarkLastPage);

    // Starts the next log (numbered from 0) of records of `recordSize` bytes (34 or 55).
    // Closes a log still open.
    void beginLog(uint16_t recordSize);
    // Appends a record to the open log (a log is begun for it if none is open). A record
    // of another size than the log's is refused.
    bool addRecord(const std::vector<unsigned char>& record);
    // Closes the open log: its last page gets the end marker.
    void endLog();
    // Numbers the next log begun `number`: the logs of these pages follow others.
    void setNextLogNumber(int number) { nextLog_ = number; }

    uint16_t pageSize() const { return pageSize_; }
    std::size_t dataAreaSize() const { return pageSize_ - kTrailerSize; }
    std::size_t pageCount() const { return pages_.size() / pageSize_; }
    int logCount() const { return nextLog_; }
    bool logOpen() const { return open_; }
    // The closed pages, page k at k * pageSize.
    const std::vector<unsigned char>& pages() const { return pages_; }
    // A .ltl file image of the closed pages: the page size (big-endian) then the pages.
    std::vector<unsigned char> fileBytes() const;
    // Writes fileBytes() to `path`; false when the file cannot be written completely.
    bool writeFile(const std::string& path) const;

    static constexpr std::size_t kTrailerSize = 16;

private:
    void flushPage(bool last);

    uint16_t pageSize_;
    EndStyle endStyle_;
    std::vector<unsigned char> pages_;
    std::vector<unsigned char> pending_;  // records of the page being filled
    uint16_t pendingCount_ = 0;
    uint16_t recordSize_ = 0;
    int logNumber_ = -1;
    int nextLog_ = 0;
    bool open_ = false;
    std::size_t logPages_ = 0;  // closed pages of the open log
};

}  // namespace dornick::sim
