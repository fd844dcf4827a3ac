#include "analysis/LogColumns.h"

#include <set>

#include "analysis/ChannelCatalogue.h"
#include "device/BigEndian.h"
#include "device/LogPage.h"
#include "device/LogRecord.h"
#include "logdata/DecodedSample.h"
#include "logdata/EcuCatalogue.h"

namespace dornick::analysis {

bool LoadLogFile(const std::string& path, LoadedLogFile& file) {
    file = LoadedLogFile{};
    file.path = path;
    if (!ParseLogFile(path, file.data, file.directory)) return false;
    std::set<int> logs;
    const std::size_t pageSize = file.directory.pageSize;
    for (std::size_t end = pageSize; pageSize > 0 && end <= file.data.size(); end += pageSize) {
        const uint16_t log = ReadBe16(&file.data[end - PageTrailer::kLogNumber]);
        if (log < kMaxLogs) logs.insert(log);
    }
    file.logs.assign(logs.begin(), logs.end());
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

std::vector<float> SampleWeights(const std::vector<uint32_t>& timeMs) {
    std::vector<float> w(timeMs.size(), 0.0f);
    float last = 0.0f;
    for (std::size_t i = 0; i + 1 < timeMs.size(); ++i) {
        const uint32_t t = timeMs[i], next = timeMs[i + 1];
        if (next >= t && next - t <= kMaxSampleIntervalMs) last = static_cast<float>(next - t) / 1000.0f;
        w[i] = last;
    }
    if (!w.empty()) w.back() = last;
    return w;
}

LogColumns DecodeLog(const LoadedLogFile& file, int logNumber, const ColumnMask& columns,
                     const Progress& progress) {
    LogColumns out;
    out.logNumber = logNumber;
    if (logNumber < 0 || static_cast<std::size_t>(logNumber) >= file.directory.entries.size())
        return out;
    const LogDirectoryEntry& e = file.directory.entries[static_cast<std::size_t>(logNumber)];
    out.recordSize = e.recordSize;
    out.records = e.recordCount;
    // Without a stride every record would be read at the log's first byte.
    if (e.bytesPerPage == 0) return out;

    std::vector<int> wanted;
    for (int ch = 1; ch < kChannelCount; ++ch)
        if (columns[static_cast<std::size_t>(ch)]) wanted.push_back(ch);
    const std::size_t n = e.recordCount;
    out.timeMs.reserve(n);
    for (int ch : wanted) out.decoded[static_cast<std::size_t>(ch)].reserve(n);
    if (out.full()) out.errorCodes.reserve(n);

    const AnalogCalibration volts{};  // plain volts, as the CSV export writes them
    DecodedSample sample;
    constexpr std::size_t kProgressStep = 1 << 16;
    for (std::size_t r = 0; r < n; ++r) {
        if (progress && r % kProgressStep == 0) progress(r, n);
        const int32_t offset = RecordOffset(file.directory, logNumber, static_cast<int32_t>(r));
        uint8_t type = 0;
        if (offset < 0 || !DecodeLogRecord(file.data, offset, volts, sample, type)) continue;
        // A damaged page may hold a record of the other kind: its fields would be misread.
        if (LogRecord::SizeOf(type) != e.recordSize) continue;
        const unsigned char* record = &file.data[static_cast<std::size_t>(offset)];
        const std::size_t span = LogRecord::SpanOf(type);
        if (out.timeMs.empty()) {
            out.ecuTypeText = EcuTypeText(record[LogRecord::kEcuType]);
            out.firmwareText = FirmwareVersionText(record[LogRecord::kFirmwareMajor],
                                                   record[LogRecord::kFirmwareMinor]);
        }
        out.timeMs.push_back(uint32_t{ReadBe16(record + span + LogRecord::kTimeSecondsAfterSpan)} *
                                 1000 +
                             ReadBe16(record + span + LogRecord::kTimeMillisecondsAfterSpan));
        for (int ch : wanted)
            out.decoded[static_cast<std::size_t>(ch)].push_back(sample.channelValue[ch]);
        if (out.full()) out.errorCodes.push_back(ReadBe16(record + LogRecord::kErrorCodes));
    }
    if (columns[kTimeColumn]) {
        std::vector<float>& t = out.decoded[kTimeColumn];
        t.reserve(out.timeMs.size());
        for (uint32_t ms : out.timeMs) t.push_back(static_cast<float>(ms) / 1000.0f);
    }
    out.weight = SampleWeights(out.timeMs);
    if (progress) progress(n, n);
    return out;
}

}  // namespace dornick::analysis
