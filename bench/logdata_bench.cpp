// Log file reading, parsing and decoding on a ~4 MiB log written by the engine model.
// BM_ReadFile is the floor. BM_ParseAndDecodeAll reads, parses and decodes every record
// (record check and values; texts left unwritten, as when a log is charted);
// BM_ParseDecodeAndReadTexts also reads every text, as an export to CSV does.
// BM_DecodeAll and BM_DecodeAndReadTexts are the same without reading and parsing;
// BM_DecodeValuesOnly and BM_CrcOnly split the decode into its numbers and its record
// check, BM_CrcByteWise is that check one byte per step; BM_FormatFixedText and
// BM_SnprintfText compare one text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/LogRecord.h"
#include "device/RecordCrc.h"
#include "logdata/Channels.h"
#include "logdata/DecodedSample.h"
#include "logdata/EcuCatalogue.h"
#include "logdata/FixedFormat.h"
#include "logdata/LogFile.h"
#include "sim/EngineModel.h"
#include "sim/LogImageBuilder.h"

namespace {

using namespace dornick;

struct SampleLog {
    std::string dir;
    std::string path;
    std::size_t fileSize = 0;
    std::size_t records = 0;

    // Builds the benchmark log once with a fixed engine seed, so every run parses the same bytes.
    // Logs alternate between the 34 and 55 record kinds, odd-numbered logs being full ones. Each
    // log holds at most 12,000 records. Because the size check comes before each record, the file
    // ends a little past 4 MiB (4 << 20 = 4,194,304 bytes) rather than exactly on it.
    SampleLog() {
        char tmpl[] = "/tmp/dornick-logbench-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) std::abort();
        dir = tmpl;
        path = dir + "/bench.ltl";
        sim::EngineModel engine(2024);
        sim::LogImageBuilder image(528);
        constexpr std::size_t kTarget = 4u << 20;
        for (int log = 0; image.pages().size() < kTarget; ++log) {
            const bool full = log % 2 == 1;
            image.beginLog(full ? 55 : 34);
            for (int i = 0; i < 12000 && image.pages().size() < kTarget; ++i) {
                engine.step(100);
                image.addRecord(engine.record(full));
                ++records;
            }
            image.endLog();
        }
        if (!image.writeFile(path)) std::abort();
        // The read buffer in BM_ReadFile and every bytes-processed counter use this size.
        fileSize = 2 + image.pages().size();
    }
    // Runs at program exit through the function-local static in Sample(), removing the file before
    // its folder so that rmdir finds the folder empty.
    ~SampleLog() {
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }
};

// Each benchmark calls this before its timed loop, so only the first one pays for building the
// file, and it does so outside its timing.
const SampleLog& Sample() {
    static SampleLog log;
    return log;
}

void BM_ReadFile(benchmark::State& state) {
    const SampleLog& s = Sample();
    for (auto _ : state) {
        std::FILE* f = std::fopen(s.path.c_str(), "rb");
        // The buffer is allocated inside the loop, so its allocation is counted with the read.
        std::vector<unsigned char> bytes(s.fileSize);
        const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(bytes.data());
    }
    // Throughput is the whole file per iteration, so this rate is the baseline the parse and
    // decode rates are read against.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.fileSize));
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

void BM_ParseLogFile(benchmark::State& state) {
    const SampleLog& s = Sample();
    std::vector<unsigned char> data;
    LogDirectory dir;
    for (auto _ : state) {
        // A result other than 1 marks the file as rejected. The data and the directory are
        // refilled on every iteration rather than built anew.
        if (ParseLogFile(s.path, data, dir) != 1) state.SkipWithError("file rejected");
        benchmark::DoNotOptimize(dir.logCount);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.fileSize));
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * s.records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseLogFile)->Unit(benchmark::kMillisecond);

void BM_ParseAndDecodeAll(benchmark::State& state) {
    const SampleLog& s = Sample();
    std::vector<unsigned char> data;
    LogDirectory dir;
    DecodedSample sample;
    const AnalogCalibration cal;
    std::size_t decoded = 0;
    // `decoded` adds up across all iterations, so it is already the total the rate counter needs.
    for (auto _ : state) {
        if (ParseLogFile(s.path, data, dir) != 1) state.SkipWithError("file rejected");
        for (uint32_t log = 0; log < dir.logCount; ++log) {
            const int n = dir.entries[log].recordCount;
            for (int r = 0; r < n; ++r) {
                uint8_t type = 0;
                // The decode's boolean result is added as 0 or 1, so records that fail their check
                // are walked but not counted.
                decoded += DecodeLogRecord(data, RecordOffset(dir, static_cast<int>(log), r), cal,
                                           sample, type);
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.fileSize));
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
    // Dividing the total by the iteration count gives the records decoded per pass. For example, 3
    // passes of 90,000 valid records give 270,000 / 3 = 90,000. The max with 1 guards against
    // dividing by zero.
    state.counters["records"] =
        static_cast<double>(decoded / std::max<std::size_t>(1, state.iterations()));
}
BENCHMARK(BM_ParseAndDecodeAll)->Unit(benchmark::kMillisecond);

// Every text a row of an export holds: the channels and the sample time.
std::size_t ReadTexts(const DecodedSample& sample) {
    // Only sizes are summed. This forces every text to be read without copying any of them, and
    // channel 0 is left out.
    std::size_t n = sample.sampleTimeText.size();
    for (int ch = 1; ch < kChannelCount; ++ch) n += sample.channelText[ch].size();
    return n;
}

void BM_ParseDecodeAndReadTexts(benchmark::State& state) {
    const SampleLog& s = Sample();
    std::vector<unsigned char> data;
    LogDirectory dir;
    DecodedSample sample;
    const AnalogCalibration cal;
    std::size_t decoded = 0, chars = 0;
    for (auto _ : state) {
        if (ParseLogFile(s.path, data, dir) != 1) state.SkipWithError("file rejected");
        for (uint32_t log = 0; log < dir.logCount; ++log) {
            const int n = dir.entries[log].recordCount;
            for (int r = 0; r < n; ++r) {
                uint8_t type = 0;
                // Texts are read only from records that decode. A rejected record leaves the
                // sample holding the previous record's texts, which would otherwise be counted
                // twice.
                if (!DecodeLogRecord(data, RecordOffset(dir, static_cast<int>(log), r), cal, sample,
                                     type))
                    continue;
                ++decoded;
                chars += ReadTexts(sample);
            }
        }
    }
    benchmark::DoNotOptimize(chars);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.fileSize));
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseDecodeAndReadTexts)->Unit(benchmark::kMillisecond);

// The parsed file, for the variants that leave reading and parsing out.
struct ParsedLog {
    // The offsets are worked out once here, so the variants' timed loops do no directory
    // arithmetic.
    std::vector<unsigned char> data;
    LogDirectory dir;
    std::vector<int32_t> offsets;  // every record of every log

    ParsedLog() {
        // This aborts instead of skipping, because every variant that uses it would otherwise walk
        // an empty list of offsets.
        if (ParseLogFile(Sample().path, data, dir) != 1) std::abort();
        for (uint32_t log = 0; log < dir.logCount; ++log)
            for (int r = 0; r < dir.entries[log].recordCount; ++r)
                offsets.push_back(RecordOffset(dir, static_cast<int>(log), r));
    }
};

const ParsedLog& Parsed() {
    static ParsedLog log;
    return log;
}

// The file's size is still reported as bytes processed even though nothing is read. That keeps
// these rates on the same scale as the parsing variants.
void SetRecordCounters(benchmark::State& state, std::size_t perIteration) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Sample().fileSize));
    state.counters["records/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * perIteration), benchmark::Counter::kIsRate);
}

// The decode of every record without reading or parsing; texts left unwritten.
void BM_DecodeAll(benchmark::State& state) {
    const ParsedLog& p = Parsed();
    DecodedSample sample;
    const AnalogCalibration cal;
    for (auto _ : state) {
        for (int32_t at : p.offsets) {
            uint8_t type = 0;
            benchmark::DoNotOptimize(DecodeLogRecord(p.data, at, cal, sample, type));
        }
    }
    SetRecordCounters(state, p.offsets.size());
}
BENCHMARK(BM_DecodeAll)->Unit(benchmark::kMillisecond);

void BM_DecodeAndReadTexts(benchmark::State& state) {
    const ParsedLog& p = Parsed();
    DecodedSample sample;
    const AnalogCalibration cal;
    std::size_t chars = 0;
    for (auto _ : state) {
        for (int32_t at : p.offsets) {
            uint8_t type = 0;
            if (DecodeLogRecord(p.data, at, cal, sample, type)) chars += ReadTexts(sample);
        }
    }
    benchmark::DoNotOptimize(chars);
    SetRecordCounters(state, p.offsets.size());
}
BENCHMARK(BM_DecodeAndReadTexts)->Unit(benchmark::kMillisecond);

// The decode without any text: the same checks and the same numbers, as a
// yardstick for what the texts cost on top.
void BM_DecodeValuesOnly(benchmark::State& state) {
    const ParsedLog& p = Parsed();
    const AnalogCalibration cal;
    std::array<float, kChannelCount> v{};
    EcuCapabilities caps;
    for (auto _ : state) {
        for (int32_t at : p.offsets) {
            const unsigned char* r = p.data.data() + at;
            const std::size_t span = LogRecord::SpanOf(r[0]);
            // A span of 0 marks an unknown record type. The stored check sits big-endian in bytes
            // 1 and 2 and must equal the computed one. Records failing either test are skipped, as
            // a rejected decode would be.
            if (span == 0 || RecordCrc(r, span) != ReadBe16(r + 1)) continue;
            auto s16 = [&](std::size_t o) { return static_cast<int16_t>(ReadBe16(r + o)); };
            auto s32 = [&](std::size_t o) { return static_cast<int32_t>(ReadBe32(r + o)); };
            // The array is shared across records, so it is cleared each time. Without this, a
            // short record would keep the full-only channels from the previous full record.
            v.fill(0.0f);
            v[kChannelNone] = kNoSourceValue;
            v[kChannelRpm] = ReadBe16(r + LogRecord::kRpm);
            // Signed tenths: a raw value of 853 becomes 85.3, and -42 becomes -4.2.
            v[kChannelManifoldPressure] = s16(LogRecord::kManifoldPressure) / 10.0f;
            v[kChannelThrottlePosition] = s16(LogRecord::kThrottlePosition) / 10.0f;
            v[kChannelCoolantTemp] = s16(LogRecord::kCoolantTemp) / 10.0f;
            v[kChannelIntakeAirTemp] = s16(LogRecord::kIntakeAirTemp) / 10.0f;
            v[kChannelBatteryVoltage] = s16(LogRecord::kBatteryVoltage) / 10.0f;
            // Only the low 7 bits carry the duty cycle. A raw 0x85 gives 5.
            v[kChannelInjectorDutyCycle] = r[LogRecord::kInjectorDutyCycle] & 0x7F;
            // Fifths: a raw 37 becomes 7.4.
            v[kChannelTimingAdvance] = r[LogRecord::kTimingAdvance] / 5.0f;
            v[kChannelBarometer] = ReadBe16(r + LogRecord::kBarometer) / 10.0f;
            v[kChannelInjector1VeAdjust] = static_cast<int8_t>(r[LogRecord::kInjector1VeAdjust]);
            v[kChannelInjector2VeAdjust] = static_cast<int8_t>(r[LogRecord::kInjector2VeAdjust]);
            v[kChannelTimingAdjust] = static_cast<int8_t>(r[LogRecord::kTimingAdjust]) / 5.0f;
            if (r[0] == LogRecord::kFullType) {
                // Only the full kind has these 32-bit fields. They are divided by 16000, so a raw
                // 32000 gives 2.0.
                v[kChannelInjector1Pulsewidth] =
                    static_cast<float>(s32(LogRecord::kInjector1Pulsewidth)) / 16000.0f;
                v[kChannelInjector2Pulsewidth] =
                    static_cast<float>(s32(LogRecord::kInjector2Pulsewidth)) / 16000.0f;
                v[kChannelAccelEnrichment] =
                    static_cast<float>(s32(LogRecord::kAccelEnrichment)) / 16000.0f;
                // The channels from wheel speed to stepper value are copied one byte each from
                // consecutive offsets, starting at the wheel-speed offset.
                for (int ch = kChannelWheelSpeed; ch <= kChannelStepperValue; ++ch)
                    v[ch] = r[LogRecord::kWheelSpeed + (ch - kChannelWheelSpeed)];
                // This runs after the byte copy, so it scales whatever that copy or the earlier
                // clear left in the prime-pulse slot.
                v[kChannelPrimePulse] /= 10.0f;
            }
            // The capabilities are looked up per record, by the record's own ECU type byte.
            caps = LookupEcuCapabilities(r[LogRecord::kEcuType]);
            // The two analog words follow directly after the record's span and are scaled with the
            // calibration's 0 V and 5 V points.
            const unsigned char* tail = r + span;
            v[kChannelAnalog1] = ScaleAnalog(ReadBe16(tail), cal.analog1At0V, cal.analog1At5V);
            v[kChannelAnalog2] = ScaleAnalog(ReadBe16(tail + 2), cal.analog2At0V, cal.analog2At5V);
            benchmark::DoNotOptimize(v);
            benchmark::DoNotOptimize(caps);
        }
    }
    SetRecordCounters(state, p.offsets.size());
}
BENCHMARK(BM_DecodeValuesOnly)->Unit(benchmark::kMillisecond);

// The record check alone: the CRC of every record.
void BM_CrcOnly(benchmark::State& state) {
    const ParsedLog& p = Parsed();
    for (auto _ : state) {
        for (int32_t at : p.offsets) {
            const unsigned char* r = p.data.data() + at;
            // A span of 0 makes this check an empty run, so unknown kinds cost almost nothing
            // here.
            benchmark::DoNotOptimize(RecordCrc(r, LogRecord::SpanOf(r[0])));
        }
    }
    SetRecordCounters(state, p.offsets.size());
}
BENCHMARK(BM_CrcOnly)->Unit(benchmark::kMillisecond);

// The same check through the single-table step, one byte at a time, as a yardstick.
constexpr std::array<uint16_t, 256> ByteTable() {
    // Entry i is i placed in the high byte and then put through eight shift steps, with the
    // polynomial mixed in whenever the top bit was set. Because the function is constexpr, the
    // table is built at compile time.
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i << 8);
        for (int b = 0; b < 8; ++b)
            c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
        t[i] = c;
    }
    return t;
}

uint16_t RecordCrcByteWise(const uint8_t* rec, std::size_t span) {
    static constexpr std::array<uint16_t, 256> kTable = ByteTable();
    uint16_t c = 0xFFFF;
    for (std::size_t i = 0; i < span; ++i) {
        // Bytes 1 and 2 hold the stored check, so they enter the sum as zero. That lets the stored
        // value be compared against the check of the rest of the record.
        const uint8_t b = (i == 1 || i == 2) ? 0 : rec[i];
        // One table lookup per byte: the high byte of the running value combined with the input
        // byte selects the entry, which is mixed into the value shifted left by 8.
        c = static_cast<uint16_t>((c << 8) ^ kTable[((c >> 8) ^ b) & 0xFF]);
    }
    return c;
}

void BM_CrcByteWise(benchmark::State& state) {
    const ParsedLog& p = Parsed();
    // The two checks are compared on every known record before anything is timed. A single
    // disagreement ends the benchmark with an error instead of timing a wrong check.
    for (const int32_t at : p.offsets) {
        const unsigned char* r = p.data.data() + at;
        const std::size_t span = LogRecord::SpanOf(r[0]);
        if (span != 0 && RecordCrcByteWise(r, span) != RecordCrc(r, span)) {
            state.SkipWithError("byte-wise CRC disagrees");
            return;
        }
    }
    for (auto _ : state) {
        for (int32_t at : p.offsets) {
            const unsigned char* r = p.data.data() + at;
            benchmark::DoNotOptimize(RecordCrcByteWise(r, LogRecord::SpanOf(r[0])));
        }
    }
    SetRecordCounters(state, p.offsets.size());
}
BENCHMARK(BM_CrcByteWise)->Unit(benchmark::kMillisecond);

// One text per iteration, from decoded values: the fast writer against snprintf.
std::vector<float> TextValues() {
    const ParsedLog& p = Parsed();
    DecodedSample sample;
    const AnalogCalibration cal;
    std::vector<float> values;
    // Only decoded records contribute. Each adds its channels from analog 1 to the last channel.
    for (int32_t at : p.offsets) {
        uint8_t type = 0;
        if (!DecodeLogRecord(p.data, at, cal, sample, type)) continue;
        for (int ch = kChannelAnalog1; ch < kChannelCount; ++ch)
            values.push_back(sample.channelValue[ch]);
        // The size is checked after a whole record has been added, so the list can end slightly
        // past 65,536 values.
        if (values.size() >= 1u << 16) break;
    }
    return values;
}

void BM_FormatFixedText(benchmark::State& state) {
    const std::vector<float> values = TextValues();
    char buf[kFixedTextSize];
    std::size_t i = 0;
    for (auto _ : state) {
        // The number of decimals cycles through 1, 2 and 3 with i, and i wraps to 0 at the end of
        // the values.
        benchmark::DoNotOptimize(FormatFixed(values[i], 1 + static_cast<int>(i % 3), buf));
        if (++i == values.size()) i = 0;
    }
}
BENCHMARK(BM_FormatFixedText);

void BM_SnprintfText(benchmark::State& state) {
    // Index i % 3 picks 1, 2 or 3 decimals, the same pairing of value and decimals that
    // BM_FormatFixedText uses, so the two timings compare like with like.
    static constexpr const char* kFormats[] = {"%1.1f", "%1.2f", "%1.3f"};
    const std::vector<float> values = TextValues();
    char buf[kFixedTextSize];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::snprintf(buf, sizeof buf, kFormats[i % 3], static_cast<double>(values[i])));
        if (++i == values.size()) i = 0;
    }
}
BENCHMARK(BM_SnprintfText);

}  // namespace
