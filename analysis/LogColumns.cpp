#include "analysis/LogColumns.h"

#include "analysis/ChannelCatalogue.h"
#include "analysis/LargePages.h"
#include "device/BigEndian.h"
#include "device/LogRecord.h"
#include "logdata/DecodedSample.h"
#include "logdata/EcuCatalogue.h"

namespace dornick::analysis {

bool LoadLogFile(const std::string& path, LoadedLogFile& file) {
    file = LoadedLogFile{};
    file.path = path;
    if (!ParseLogFile(path, file.data, file.directory)) return false;
    // The logs the directory found pages of, as log-info lists them.
    for (uint32_t n = 0; n < file.directory.logCount; ++n)
        if (file.directory.entries[n].pageCount > 0) file.logs.push_back(static_cast<int>(n));
    return true;
}

double LogColumns::seconds() const {
    double total = 0;
    for (float w : weight) total += w;
    return total;
}

const std::vector<float>* LogColumns::find(std::string_view name) const {
    if (name == kTimeColumnName)
        return decoded[kTimeColumn].size() == size() ? &decoded[kTimeColumn] : nullptr;
    if (const ChannelInfo* c = FindDecodedChannel(name)) {
        if (c->fullOnly && !full()) return nullptr;
        const std::vector<float>& v = decoded[static_cast<std::size_t>(c->index)];
        return v.size() == size() ? &v : nullptr;
    }
    for (const auto& [n, values] : derived)
        if (n == name) return &values;
    return nullptr;
}

namespace {

// The milliseconds a sample at `t` stands for when the next is at `next`; across a pause (or a
// clock that went back), `last`, the interval before it.
uint32_t IntervalMs(uint32_t t, uint32_t next, uint32_t last) {
    if (next >= t && next - t <= kMaxSampleIntervalMs) return next - t;
    return last;
}

// Sets the log's fields from the directory and reserves the columns the decode fills; false
// when the log has no records to read (no such log, or no stride to find them by).
bool Prepare(const LoadedLogFile& file, int logNumber, const ColumnMask& columns, LogColumns& out) {
    out.logNumber = logNumber;
    if (logNumber < 0 || static_cast<std::size_t>(logNumber) >= file.directory.entries.size())
        return false;
    const LogDirectoryEntry& e = file.directory.entries[static_cast<std::size_t>(logNumber)];
    out.recordSize = e.recordSize;
    out.records = e.recordCount;
    // Without a stride every record would be read at the log's first byte.
    if (e.bytesPerPage == 0) return false;
    if (columns.none()) return true;
    const std::size_t n = e.recordCount;
    out.timeMs.reserve(n);
    out.weight.reserve(n);
    for (std::size_t ch = 0; ch < columns.size(); ++ch)
        if (columns[ch]) out.decoded[ch].reserve(n);
    if (out.full()) out.errorCodes.reserve(n);
    return true;
}

void AddSpans(const LogColumns& log, std::vector<MemorySpan>& spans) {
    spans.push_back({log.timeMs.data(), log.timeMs.capacity() * sizeof(uint32_t)});
    spans.push_back({log.weight.data(), log.weight.capacity() * sizeof(float)});
    spans.push_back({log.errorCodes.data(), log.errorCodes.capacity() * sizeof(uint16_t)});
    for (const std::vector<float>& c : log.decoded) spans.push_back({c.data(), c.capacity() * sizeof(float)});
}

// One pass over the log's records into the reserved columns, and into the tally when there is
// one. A record's weight is known when the next one is read, so each is weighed and tallied one
// record late.
void Fill(const LoadedLogFile& file, const ColumnMask& columns, FieldTally* tally, LogColumns& out,
          const Progress& progress) {
    std::vector<int> wanted;
    for (int ch = 1; ch < kChannelCount; ++ch)
        if (columns[static_cast<std::size_t>(ch)]) wanted.push_back(ch);
    // Every channel: whole records decoded. A few (a scatter, a cells table) are read alone,
    // which costs a fraction of that; the statistics alone read no channel here.
    const bool whole = wanted.size() == kChannelCount - 1;
    const bool keep = columns.any();
    if (tally) tally->begin(out.full());

    const std::size_t n = static_cast<std::size_t>(out.records);
    const AnalogCalibration volts{};  // plain volts, as the CSV export writes them
    DecodedSample sample;
    const unsigned char* previous = nullptr;
    uint32_t previousMs = 0, weightMs = 0;
    constexpr std::size_t kProgressStep = 1 << 16;
    for (std::size_t r = 0; r < n; ++r) {
        if (progress && r % kProgressStep == 0) progress(r, n);
        const int32_t offset = RecordOffset(file.directory, out.logNumber, static_cast<int32_t>(r));
        uint8_t type = 0;
        const bool sound = whole ? DecodeLogRecord(file.data, offset, volts, sample, type)
                                 : CheckLogRecord(file.data.data(), file.data.size(), offset, type);
        if (!sound) continue;
        // A damaged page may hold a record of the other kind: its fields would be misread.
        if (LogRecord::SizeOf(type) != out.recordSize) continue;
        const unsigned char* record = &file.data[static_cast<std::size_t>(offset)];
        const std::size_t span = LogRecord::SpanOf(type);
        const uint32_t t = uint32_t{ReadBe16(record + span + LogRecord::kTimeSecondsAfterSpan)} * 1000 +
                           ReadBe16(record + span + LogRecord::kTimeMillisecondsAfterSpan);
        if (!previous) {
            out.ecuTypeText = EcuTypeText(record[LogRecord::kEcuType]);
            out.firmwareText = FirmwareVersionText(record[LogRecord::kFirmwareMajor],
                                                   record[LogRecord::kFirmwareMinor]);
        } else {
            weightMs = IntervalMs(previousMs, t, weightMs);
            if (keep) out.weight.push_back(static_cast<float>(weightMs) / 1000.0f);
            if (tally) tally->add(previous, previousMs, weightMs);
        }
        previous = record;
        previousMs = t;
        if (!keep) continue;
        out.timeMs.push_back(t);
        for (int ch : wanted)
            out.decoded[static_cast<std::size_t>(ch)].push_back(
                whole ? sample.channelValue[ch] : DecodeChannelValue(record, type, ch, volts));
        if (out.full()) out.errorCodes.push_back(ReadBe16(record + LogRecord::kErrorCodes));
    }
    if (previous) {
        if (keep) out.weight.push_back(static_cast<float>(weightMs) / 1000.0f);
        if (tally) tally->add(previous, previousMs, weightMs);
    }
    if (columns[kTimeColumn]) {
        std::vector<float>& time = out.decoded[kTimeColumn];
        for (uint32_t ms : out.timeMs) time.push_back(static_cast<float>(ms) / 1000.0f);
    }
    if (tally) out.tally = std::make_shared<const LogSums>(tally->finish());
    if (progress) progress(n, n);
}

}  // namespace

std::vector<LogColumns> DecodeLogs(const LoadedLogFile& file, const std::vector<int>& logNumbers,
                                   const ColumnMask& columns, bool tally,
                                   const Progress& progress) {
    std::vector<LogColumns> logs(logNumbers.size());
    std::vector<bool> readable(logNumbers.size());
    std::vector<MemorySpan> spans;
    std::size_t total = 0;
    for (std::size_t i = 0; i < logs.size(); ++i) {
        readable[i] = Prepare(file, logNumbers[i], columns, logs[i]);
        if (!readable[i]) continue;
        AddSpans(logs[i], spans);
        total += static_cast<std::size_t>(logs[i].records);
    }
    UseLargePages(std::move(spans));
    std::unique_ptr<FieldTally> tallies;
    if (tally) tallies = std::make_unique<FieldTally>();
    std::size_t before = 0;
    for (std::size_t i = 0; i < logs.size(); ++i) {
        if (!readable[i]) continue;
        Progress step;
        if (progress) step = [&](std::size_t done, std::size_t) { progress(before + done, total); };
        Fill(file, columns, tallies.get(), logs[i], step);
        before += static_cast<std::size_t>(logs[i].records);
    }
    return logs;
}

}  // namespace dornick::analysis
