#pragma once
// The statistics' sums of every decoded channel, taken from the records' own fields as the
// records are read, with no column kept. A channel of one or two bytes has few raw values: each
// record adds to its value's tally (how many samples, how many milliseconds), and the sums are
// formed once per value at the end from the value the decoder gives it. The three channels of
// four bytes are summed a record at a time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "analysis/ChannelSums.h"
#include "logdata/Channels.h"
#include "logdata/DecodedSample.h"

namespace dornick::analysis {

struct CodeSeen {
    std::size_t samples = 0;
    uint32_t firstMs = 0, lastMs = 0;
};

// Notes the error codes a full record carries (bit 15 - k: code k), sampled at `timeMs`.
void NoteErrorCodes(uint16_t codes, uint32_t timeMs, std::array<CodeSeen, 16>& seen);

// What a log's tally comes to.
struct LogSums {
    std::size_t records = 0;  // valid records tallied
    uint64_t milliseconds = 0;  // the time they stand for
    uint32_t firstMs = 0, lastMs = 0;  // sample times of the first and last
    // By ChannelIndex; none for channel 0 and for a full-record channel of a short log.
    std::array<std::optional<ChannelSums>, kChannelCount> channels;
    std::array<CodeSeen, 16> codes;  // by error code; full records only
};

class FieldTally {
public:
    // Raw values are counted in 22 bits: the tallies are folded into the sums before they can
    // overflow, every `foldEvery` records at most.
    static constexpr std::size_t kMaxFold = (std::size_t{1} << 22) - 1;

    explicit FieldTally(const AnalogCalibration& calibration = {}, std::size_t foldEvery = kMaxFold);
    ~FieldTally();
    FieldTally(const FieldTally&) = delete;
    FieldTally& operator=(const FieldTally&) = delete;

    // Starts a log of full or short records.
    void begin(bool fullRecords);
    // A record of the log's kind that passed its checks, sampled at `timeMs`, standing for
    // `weightMs` (under 2^20 ms; a record stands for 2 s at most).
    void add(const unsigned char* record, uint32_t timeMs, uint32_t weightMs);
    // The log's sums; the tally is empty again.
    LogSums finish();

private:
    struct Tables;
    template <bool kFull>
    void addRecord(const unsigned char* record, uint64_t tally, uint32_t weightMs);
    void fold();

    std::unique_ptr<Tables> t_;
};

}  // namespace dornick::analysis
