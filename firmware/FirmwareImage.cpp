/*
 * Turns firmware file text into a descrambled image. ImageBuilder takes text in chunks of any
 * size, joins a line split between chunks, parses each complete line as a hex record and appends
 * the descrambled bytes of data records. The first bad line stops it and stays in line_ for the
 * problem report. Both readers empty the image on any failure, so no partly loaded image is
 * returned.
 */
#include "firmware/FirmwareImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "device/HexRecord.h"
#include "platform/posix/UniqueFd.h"

namespace dornick {

namespace {

// Builds the image one line at a time.
class ImageBuilder {
public:
    ImageBuilder(bool makeEven, ByteArray& image) : makeEven_(makeEven), image_(image) {
        image_.clear();
    }

    // Takes text as it arrives; false once a line was not a valid record.
    bool feed(const char* text, size_t size) {
        // Once valid_ is false the rest of the chunk is skipped, so no later line replaces the bad
        // one.
        for (size_t i = 0; i < size && valid_; ++i) {
            if (text[i] == '\n') {
                // Files made on Windows end their lines with CR LF.
                if (!line_.empty() && line_.back() == '\r') line_.pop_back();
                takeLine();
            } else {
                line_.push_back(text[i]);
            }
        }
        return valid_;
    }

    // The last line may lack its line end.
    bool finish() {
        if (valid_ && !line_.empty()) takeLine();
        return valid_;
    }

    // Where the file went wrong, once it did.
    FirmwareFileProblem problem() const { return {lineNumber_, HexRecordProblem(line_)}; }

private:
    void takeLine() {
        ++lineNumber_;
        int count = 0, address = 0, type = 0;
        // On failure line_ is kept: problem() reports this line's number and reason.
        if (!ParseHexRecord(line_, count, address, type, data_)) {
            valid_ = false;
            return;
        }
        line_.clear();
        // Records of other types are parsed but add no bytes.
        if (type != kHexDataRecord) return;
        const ByteArray plain = ApplyFirmwareKey(address, data_);
        image_.insert(image_.end(), plain.begin(), plain.end());
        // Example: a 3-byte record with makeEven_ set adds 4 bytes, the last one kFirmwareFill.
        if (makeEven_ && plain.size() % 2) image_.push_back(kFirmwareFill);
    }

    bool makeEven_;
    ByteArray& image_;
    std::string line_;
    ByteArray data_;
    int lineNumber_ = 0;
    bool valid_ = true;
};

}  // namespace

ByteArray ApplyFirmwareKey(int address, const ByteArray& data) {
    ByteArray out(data.size());
    for (size_t i = 0; i < data.size(); ++i)
        out[i] = data[i] ^ kFirmwareKey[(static_cast<size_t>(address) + i) % 4];
    return out;
}

std::string FirmwareProblemText(const std::string& path, const FirmwareFileProblem& problem) {
    return path + ", line " + std::to_string(problem.line) + ": " + problem.reason + ".";
}

FirmwareFileStatus ReadFirmwareText(const std::string& text, bool makeOddRecordsEven,
                                    ByteArray& image, FirmwareFileProblem* problem) {
    ImageBuilder builder(makeOddRecordsEven, image);
    if (!builder.feed(text.data(), text.size()) || !builder.finish()) {
        if (problem) *problem = builder.problem();
        image.clear();
        return FirmwareFileStatus::Invalid;
    }
    return FirmwareFileStatus::Ok;
}

FirmwareFileStatus ReadFirmwareFile(const std::string& path, bool makeOddRecordsEven,
                                    ByteArray& image, FirmwareFileProblem* problem) {
    image.clear();
    // Only a plain file is read (a pipe or device chosen by mistake would block or never end).
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return FirmwareFileStatus::CannotOpen;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return FirmwareFileStatus::CannotOpen;
    ImageBuilder builder(makeOddRecordsEven, image);
    char buffer[65536];
    FirmwareFileStatus status = FirmwareFileStatus::Ok;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried, not taken as a read error.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            status = FirmwareFileStatus::CannotRead;
            break;
        }
        if (n == 0) {
            // At end of file the last line is parsed even without a trailing newline.
            if (!builder.finish()) status = FirmwareFileStatus::Invalid;
            break;
        }
        if (!builder.feed(buffer, static_cast<size_t>(n))) {
            status = FirmwareFileStatus::Invalid;
            break;
        }
    }
    if (status == FirmwareFileStatus::Invalid && problem) *problem = builder.problem();
    if (status != FirmwareFileStatus::Ok) image.clear();
    return status;
}

}  // namespace dornick
