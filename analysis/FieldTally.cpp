#include "analysis/FieldTally.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "analysis/ChannelCatalogue.h"
#include "device/BigEndian.h"
#include "device/LogRecord.h"

namespace dornick::analysis {

namespace {

// A raw value's tally: samples in the high 22 bits, milliseconds in the low 42 (a record
// stands for less than 2^20 ms, so 2^22 - 1 records never carry into the samples).
constexpr int kMsBits = 42;
constexpr uint64_t kMsMask = (uint64_t{1} << kMsBits) - 1;
constexpr uint32_t kMaxWeightMs = (uint32_t{1} << 20) - 1;

struct Field {
    int channel;
    std::size_t offset;  // from the record's start; for the analog inputs, from the span's end
};

// One-byte fields: the basic ones, then those of full records only.
constexpr Field kByteFields[] = {
    {kChannelInjectorDutyCycle, LogRecord::kInjectorDutyCycle},
    {kChannelTimingAdvance, LogRecord::kTimingAdvance},
    {kChannelInjector1VeAdjust, LogRecord::kInjector1VeAdjust},
    {kChannelInjector2VeAdjust, LogRecord::kInjector2VeAdjust},
    {kChannelTimingAdjust, LogRecord::kTimingAdjust},
    {kChannelWheelSpeed, LogRecord::kWheelSpeed},
    {kChannelLeanVe, LogRecord::kLeanVe},
    {kChannelAirDensity, LogRecord::kAirDensity},
    {kChannelWarmupEnrichment, LogRecord::kWarmupEnrichment},
    {kChannelAfterstartEnrichment, LogRecord::kAfterstartEnrichment},
    {kChannelPrimePulse, LogRecord::kPrimePulse},
    {kChannelStepperValue, LogRecord::kStepperValue},
};
constexpr std::size_t kBasicByteFields = 5;
constexpr std::size_t kByteFieldCount = std::size(kByteFields);

// Two-byte fields; the last two follow the span.
constexpr Field kWordFields[] = {
    {kChannelRpm, LogRecord::kRpm},
    {kChannelManifoldPressure, LogRecord::kManifoldPressure},
    {kChannelThrottlePosition, LogRecord::kThrottlePosition},
    {kChannelCoolantTemp, LogRecord::kCoolantTemp},
    {kChannelIntakeAirTemp, LogRecord::kIntakeAirTemp},
    {kChannelBatteryVoltage, LogRecord::kBatteryVoltage},
    {kChannelBarometer, LogRecord::kBarometer},
    {kChannelAnalog1, LogRecord::kAnalog1RawAfterSpan},
    {kChannelAnalog2, LogRecord::kAnalog2RawAfterSpan},
};
constexpr std::size_t kWordFieldCount = std::size(kWordFields);
constexpr std::size_t kWordsAfterSpan = 7;  // the first of those that follow the span
constexpr std::size_t kWordValues = 65536;
constexpr std::size_t kBlock = 256;  // word values per touched flag

// Four-byte fields, full records only.
constexpr Field kLongFields[] = {
    {kChannelInjector1Pulsewidth, LogRecord::kInjector1Pulsewidth},
    {kChannelInjector2Pulsewidth, LogRecord::kInjector2Pulsewidth},
    {kChannelAccelEnrichment, LogRecord::kAccelEnrichment},
};
constexpr std::size_t kLongFieldCount = std::size(kLongFields);
constexpr std::size_t kMaxEdges = 7;

const std::vector<double>& BandEdgesOf(int channel) {
    return DecodedChannels()[static_cast<std::size_t>(channel) - 1].bandEdges;
}

// The least float at or above `edge`: a float is at or above the edge exactly when it is at or
// above this one.
float FloatEdge(double edge) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float f = static_cast<float>(edge);
    if (static_cast<double>(f) < edge) return std::nextafter(f, kInf);
    while (static_cast<double>(std::nextafter(f, -kInf)) >= edge) f = std::nextafter(f, -kInf);
    return f;
}

// A four-byte channel summed a record at a time, as ChannelSums::add sums a column, with the
// time in milliseconds.
struct LongSums {
    bool started = false;
    float lo = 0, hi = 0;
    double shift = 0, sum = 0, squares = 0, weighted = 0;
    std::array<uint64_t, kMaxEdges + 1> bandMs{};
};

// Where the sums of a fold go: the first taken as they are, later ones merged in.
void Accumulate(std::optional<ChannelSums>& total, ChannelSums&& part) {
    if (part.count == 0 && total) return;
    if (!total) total = std::move(part);
    else total->merge(part);
}

}  // namespace

void NoteErrorCodes(uint16_t codes, uint32_t timeMs, std::array<CodeSeen, 16>& seen) {
    // Rare: a closer look only at a record that carries one.
    if (codes == 0) return;
    for (int code = 0; code < 16; ++code) {
        if (!(codes & (0x8000u >> code))) continue;
        CodeSeen& c = seen[static_cast<std::size_t>(code)];
        if (c.samples++ == 0) c.firstMs = timeMs;
        c.lastMs = timeMs;
    }
}

struct FieldTally::Tables {
    AnalogCalibration calibration;
    std::size_t foldEvery = kMaxFold;
    bool full = true;
    std::size_t sinceFold = 0;
    uint64_t weightMs = 0;  // of the records since the last fold
    uint64_t byteTally[kByteFieldCount][256] = {};
    uint64_t* wordTally = nullptr;  // kWordFieldCount x kWordValues, zero but where touched
    uint8_t touched[kWordFieldCount][kWordValues / kBlock] = {};
    std::array<LongSums, kLongFieldCount> longs;
    // The four-byte channels' band edges as floats; +infinity past a channel's last.
    std::array<std::array<float, kMaxEdges>, kLongFieldCount> longEdges;
    LogSums out;
};

FieldTally::FieldTally(const AnalogCalibration& calibration, std::size_t foldEvery)
    : t_(std::make_unique<Tables>()) {
    t_->calibration = calibration;
    t_->foldEvery = std::clamp<std::size_t>(foldEvery, 1, kMaxFold);
    // Zero pages from the system: only the blocks of values a log has are ever touched.
    t_->wordTally = static_cast<uint64_t*>(std::calloc(kWordFieldCount * kWordValues, sizeof(uint64_t)));
    if (!t_->wordTally) throw std::bad_alloc();
    for (std::size_t k = 0; k < kLongFieldCount; ++k) {
        std::array<float, kMaxEdges>& floats = t_->longEdges[k];
        floats.fill(std::numeric_limits<float>::infinity());
        const std::vector<double>& edges = BandEdgesOf(kLongFields[k].channel);
        for (std::size_t e = 0; e < edges.size() && e < kMaxEdges; ++e) floats[e] = FloatEdge(edges[e]);
    }
    begin(true);
}

FieldTally::~FieldTally() {
    if (t_) std::free(t_->wordTally);
}

void FieldTally::begin(bool fullRecords) {
    t_->full = fullRecords;
    t_->out = LogSums{};
    t_->sinceFold = 0;
    t_->weightMs = 0;
    t_->longs.fill(LongSums{});
}

template <bool kFull>
void FieldTally::addRecord(const unsigned char* r, uint64_t tally, uint32_t weightMs) {
    Tables& t = *t_;
    constexpr std::size_t bytes = kFull ? kByteFieldCount : kBasicByteFields;
#pragma GCC unroll 16
    for (std::size_t k = 0; k < bytes; ++k) t.byteTally[k][r[kByteFields[k].offset]] += tally;
    const unsigned char* tail = r + (kFull ? LogRecord::kFullSpan : LogRecord::kShortSpan);
#pragma GCC unroll 16
    for (std::size_t k = 0; k < kWordFieldCount; ++k) {
        const unsigned char* p = k < kWordsAfterSpan ? r + kWordFields[k].offset : tail + kWordFields[k].offset;
        const uint16_t raw = ReadBe16(p);
        t.wordTally[k * kWordValues + raw] += tally;
        t.touched[k][raw / kBlock] = 1;
    }
    if constexpr (kFull) {
        const double ms = weightMs;
#pragma GCC unroll 4
        for (std::size_t k = 0; k < kLongFieldCount; ++k) {
            LongSums& l = t.longs[k];
            // As the decoder scales it.
            const float v = static_cast<float>(static_cast<int32_t>(ReadBe32(r + kLongFields[k].offset))) / 16000.0f;
            if (!l.started) {
                l.started = true;
                l.shift = v;
                l.lo = l.hi = v;
            }
            l.lo = std::min(l.lo, v);
            l.hi = std::max(l.hi, v);
            const double d = v - l.shift;
            l.sum += d;
            l.squares += d * d;
            l.weighted += ms * d;
            std::size_t band = 0;
#pragma GCC unroll 8
            for (std::size_t e = 0; e < kMaxEdges; ++e) band += v >= t.longEdges[k][e] ? 1 : 0;
            l.bandMs[band] += weightMs;
        }
    }
}

void FieldTally::add(const unsigned char* record, uint32_t timeMs, uint32_t weightMs) {
    Tables& t = *t_;
    assert(weightMs <= kMaxWeightMs);
    weightMs = std::min(weightMs, kMaxWeightMs);
    const uint64_t tally = (uint64_t{1} << kMsBits) | weightMs;
    if (t.full) addRecord<true>(record, tally, weightMs);
    else addRecord<false>(record, tally, weightMs);
    LogSums& out = t.out;
    if (out.records++ == 0) out.firstMs = timeMs;
    out.lastMs = timeMs;
    out.milliseconds += weightMs;
    t.weightMs += weightMs;
    if (t.full) NoteErrorCodes(ReadBe16(record + LogRecord::kErrorCodes), timeMs, out.codes);
    if (++t.sinceFold == t.foldEvery) fold();
}

namespace {

// The sums of a channel from its raw values' tallies: `value(raw)` is what the decoder makes
// of a raw value. Two passes over the values present: their mean first, then the sums about it.
template <typename Visit>
ChannelSums SumsOfTallies(int channel, const Visit& visit) {
    const std::vector<double>& edges = BandEdgesOf(channel);
    ChannelSums s(edges.size());
    double total = 0;
    visit([&](float v, uint64_t samples, uint64_t) {
        if (s.count == 0) s.lo = s.hi = v;
        s.count += samples;
        s.lo = std::min(s.lo, v);
        s.hi = std::max(s.hi, v);
        total += static_cast<double>(samples) * v;
    });
    if (s.count == 0) return s;
    s.shift = total / static_cast<double>(s.count);
    double weightMs = 0, weighted = 0;
    std::vector<double> bandMs(edges.size() + 1, 0.0);
    visit([&](float v, uint64_t samples, uint64_t ms) {
        const double d = v - s.shift;
        const double n = static_cast<double>(samples), w = static_cast<double>(ms);
        s.sum += n * d;
        s.squares += n * d * d;
        weighted += w * d;
        weightMs += w;
        std::size_t b = 0;
        while (b < edges.size() && v >= edges[b]) ++b;
        bandMs[b] += w;
    });
    s.weighted = weighted / 1000.0;
    s.weightSum = weightMs / 1000.0;
    for (std::size_t b = 0; b < bandMs.size(); ++b) s.bandSeconds[b] = bandMs[b] / 1000.0;
    return s;
}

}  // namespace

void FieldTally::fold() {
    Tables& t = *t_;
    const uint8_t type = t.full ? LogRecord::kFullType : LogRecord::kShortType;
    const std::size_t span = LogRecord::SpanOf(type);
    // A record of zeros with one field set, for the decoder to read that field's value from.
    unsigned char record[LogRecord::kFullSize] = {};
    const auto valueOf = [&](int channel, std::size_t offset, std::size_t bytes, uint32_t raw) {
        if (bytes == 1) record[offset] = static_cast<unsigned char>(raw);
        else WriteBe16(record + offset, static_cast<uint16_t>(raw));
        const float v = DecodeChannelValue(record, type, channel, t.calibration);
        std::memset(record + offset, 0, bytes);
        return v;
    };
    const std::size_t bytes = t.full ? kByteFieldCount : kBasicByteFields;
    for (std::size_t k = 0; k < bytes; ++k) {
        uint64_t* table = t.byteTally[k];
        const Field f = kByteFields[k];
        Accumulate(t.out.channels[static_cast<std::size_t>(f.channel)],
                   SumsOfTallies(f.channel, [&](const auto& use) {
                       for (uint32_t raw = 0; raw < 256; ++raw)
                           if (table[raw] != 0)
                               use(valueOf(f.channel, f.offset, 1, raw), table[raw] >> kMsBits, table[raw] & kMsMask);
                   }));
        std::fill(table, table + 256, 0);
    }
    for (std::size_t k = 0; k < kWordFieldCount; ++k) {
        uint64_t* table = t.wordTally + k * kWordValues;
        const Field f = kWordFields[k];
        const std::size_t offset = k < kWordsAfterSpan ? f.offset : span + f.offset;
        Accumulate(t.out.channels[static_cast<std::size_t>(f.channel)],
                   SumsOfTallies(f.channel, [&](const auto& use) {
                       for (uint32_t block = 0; block < kWordValues / kBlock; ++block) {
                           if (!t.touched[k][block]) continue;
                           for (uint32_t raw = block * kBlock; raw < (block + 1) * kBlock; ++raw)
                               if (table[raw] != 0)
                                   use(valueOf(f.channel, offset, 2, raw), table[raw] >> kMsBits,
                                       table[raw] & kMsMask);
                       }
                   }));
        for (uint32_t block = 0; block < kWordValues / kBlock; ++block) {
            if (!t.touched[k][block]) continue;
            std::fill(table + block * kBlock, table + (block + 1) * kBlock, 0);
            t.touched[k][block] = 0;
        }
    }
    if (t.full) {
        for (std::size_t k = 0; k < kLongFieldCount; ++k) {
            LongSums& l = t.longs[k];
            const std::size_t edges = BandEdgesOf(kLongFields[k].channel).size();
            ChannelSums s(edges);
            if (l.started) {
                s.count = t.sinceFold;
                s.lo = l.lo;
                s.hi = l.hi;
                s.shift = l.shift;
                s.sum = l.sum;
                s.squares = l.squares;
                s.weighted = l.weighted / 1000.0;
                s.weightSum = static_cast<double>(t.weightMs) / 1000.0;
                for (std::size_t b = 0; b <= edges; ++b) s.bandSeconds[b] = static_cast<double>(l.bandMs[b]) / 1000.0;
            }
            Accumulate(t.out.channels[static_cast<std::size_t>(kLongFields[k].channel)], std::move(s));
            l = LongSums{};
        }
    }
    t.sinceFold = 0;
    t.weightMs = 0;
}

LogSums FieldTally::finish() {
    fold();
    LogSums out = std::move(t_->out);
    begin(t_->full);
    return out;
}

}  // namespace dornick::analysis
