#include "logdata/DecodedSample.h"

#include "device/RecordCrc.h"

namespace dornick {
namespace {

inline int16_t S16(const unsigned char* p) {
    return static_cast<int16_t>(ReadBe16(p));
}
inline int32_t S32(const unsigned char* p) {
    return static_cast<int32_t>(ReadBe32(p));
}
inline int8_t S8(const unsigned char* p) {
    return static_cast<int8_t>(*p);
}

// Integer channel: the value is the field, the text prints the field itself.
void SetInt(DecodedSample& s, int ch, int32_t v) {
    s.channelValue[ch] = static_cast<float>(v);
    s.channelText.defer(ch, DeferredText::Integer(v));
}

// Scaled channel: the quotient is formed in single precision and printed from it.
void SetScaled(DecodedSample& s, int ch, long field, float divisor, int decimals) {
    const float q = static_cast<float>(field) / divisor;
    s.channelValue[ch] = q;
    s.channelText.defer(ch, DeferredText::Fixed(q, decimals));
}

// Passes `v` through an empty asm statement that the compiler must assume
// may change it: the rounded single-precision value has to exist, so the
// narrowing cannot be folded away with the widening that follows. GCC 12 at
// -O2 folds that pair when it vectorises the decoder's two analog scalings
// side by side, leaving analog 1 and 2 one float step off. The asm itself
// emits no instruction.
inline float KeepSinglePrecision(float v) {
#if defined(__SSE_MATH__)
    __asm__("" : "+x"(v));
#elif defined(__aarch64__)
    __asm__("" : "+w"(v));
#else
    __asm__("" : "+m"(v));  // a float in memory is rounded to single precision
#endif
    return v;
}

DeferredText SampleTime(uint16_t seconds, uint16_t milliseconds) {
    const int32_t t = int32_t{seconds} * 1000 + milliseconds;
    return DeferredText::Fixed(static_cast<float>(t) / 1000.0f, 3);
}

}  // namespace

// assign(1, '0') rather than = "0": g++ 12 at -O2 warns falsely (-Wrestrict) on the latter.
void ClearSampleTexts(DecodedSample& sample, unsigned mask) {
    if (mask & kClearBasicTexts) {
        for (int ch = 1; ch < kFirstFullOnlyChannel; ++ch) sample.channelText.assign(ch, 1, '0');
        sample.sampleTimeText = "0.000";
    }
    if (mask & kClearFullTexts) {
        for (int ch = kFirstFullOnlyChannel; ch < kChannelCount; ++ch)
            sample.channelText.assign(ch, 1, '0');
    }
}

float ScaleAnalog(uint16_t raw, float at0V, float at5V) {
    // Volts in double then single; the span (b - a) in single, the rest in double.
    const float volts = KeepSinglePrecision(static_cast<float>(raw * 4.31 / 1023.0));
    const float span = at5V - at0V;
    return static_cast<float>(volts * (span / 5.0) + at0V);
}

std::string FirmwareVersionText(uint8_t major, uint8_t minor) {
    std::string text;
    DeferredText::FirmwareVersion(major, minor).writeTo(text);
    return text;
}

std::string SampleTimeText(uint16_t seconds, uint16_t milliseconds) {
    std::string text;
    SampleTime(seconds, milliseconds).writeTo(text);
    return text;
}

bool CheckLogRecord(const unsigned char* data, std::size_t length, int32_t offset,
                    uint8_t& recordType) {
    // The kind byte first, then the whole record of that kind and no more, so
    // that a short record ending the data (the last of a full page) decodes.
    if (data == nullptr || offset < 0 || static_cast<uint64_t>(offset) >= length) {
        recordType = 0;
        return false;
    }
    const unsigned char* r = data + offset;
    const uint8_t kind = r[LogRecord::kRecordType];
    const std::size_t span = LogRecord::SpanOf(kind);
    if (span == 0) {
        recordType = kind;
        return false;
    }
    if (LogRecord::SizeOf(kind) > length - static_cast<std::size_t>(offset)) {
        recordType = 0;
        return false;
    }
    recordType = kind;
    if (RecordCrc(r, span) != ReadBe16(r + LogRecord::kRecordCrc)) {
        recordType = 0;
        return false;
    }
    return true;
}

bool DecodeLogRecord(const unsigned char* data, std::size_t length, int32_t offset,
                     const AnalogCalibration& cal, DecodedSample& s, uint8_t& recordType) {
    if (!CheckLogRecord(data, length, offset, recordType)) return false;
    const unsigned char* r = data + offset;
    const std::size_t span = LogRecord::SpanOf(recordType);

    const uint8_t ecuType = r[LogRecord::kEcuType];
    s.ecuTypeText.defer(DeferredText::EcuType(ecuType));
    s.firmwareText.defer(
        DeferredText::FirmwareVersion(r[LogRecord::kFirmwareMajor], r[LogRecord::kFirmwareMinor]));
    s.statusFlags = r[LogRecord::kStatusFlags];

    s.channelValue.fill(0.0f);
    s.channelValue[kChannelNone] = kNoSourceValue;

    SetInt(s, kChannelRpm, ReadBe16(r + LogRecord::kRpm));
    SetScaled(s, kChannelManifoldPressure, S16(r + LogRecord::kManifoldPressure), 10.0f, 1);
    SetScaled(s, kChannelThrottlePosition, S16(r + LogRecord::kThrottlePosition), 10.0f, 1);
    SetScaled(s, kChannelCoolantTemp, S16(r + LogRecord::kCoolantTemp), 10.0f, 1);
    SetScaled(s, kChannelIntakeAirTemp, S16(r + LogRecord::kIntakeAirTemp), 10.0f, 1);
    SetScaled(s, kChannelBatteryVoltage, S16(r + LogRecord::kBatteryVoltage), 10.0f, 1);
    SetInt(s, kChannelInjectorDutyCycle, r[LogRecord::kInjectorDutyCycle] & 0x7F);
    SetScaled(s, kChannelTimingAdvance, r[LogRecord::kTimingAdvance], 5.0f, 1);
    SetScaled(s, kChannelBarometer, ReadBe16(r + LogRecord::kBarometer), 10.0f, 1);
    SetInt(s, kChannelInjector1VeAdjust, S8(r + LogRecord::kInjector1VeAdjust));
    SetInt(s, kChannelInjector2VeAdjust, S8(r + LogRecord::kInjector2VeAdjust));
    SetScaled(s, kChannelTimingAdjust, S8(r + LogRecord::kTimingAdjust), 5.0f, 1);

    if (recordType == LogRecord::kFullType) {
        SetScaled(s, kChannelInjector1Pulsewidth, S32(r + LogRecord::kInjector1Pulsewidth),
                  16000.0f, 2);
        SetScaled(s, kChannelInjector2Pulsewidth, S32(r + LogRecord::kInjector2Pulsewidth),
                  16000.0f, 2);
        SetScaled(s, kChannelAccelEnrichment, S32(r + LogRecord::kAccelEnrichment), 16000.0f, 1);
        SetInt(s, kChannelWheelSpeed, r[LogRecord::kWheelSpeed]);
        SetInt(s, kChannelLeanVe, r[LogRecord::kLeanVe]);
        SetInt(s, kChannelAirDensity, r[LogRecord::kAirDensity]);
        SetInt(s, kChannelWarmupEnrichment, r[LogRecord::kWarmupEnrichment]);
        SetInt(s, kChannelAfterstartEnrichment, r[LogRecord::kAfterstartEnrichment]);
        SetScaled(s, kChannelPrimePulse, r[LogRecord::kPrimePulse], 10.0f, 1);
        SetInt(s, kChannelStepperValue, r[LogRecord::kStepperValue]);
    } else {
        // "0" once read, as after ClearSampleTexts; nothing written until then.
        for (int ch = kFirstFullOnlyChannel; ch < kChannelCount; ++ch)
            s.channelText.defer(ch, DeferredText::Integer(0));
    }

    s.capabilities = LookupEcuCapabilities(ecuType);

    const unsigned char* tail = r + span;
    const float a1 = ScaleAnalog(ReadBe16(tail + LogRecord::kAnalog1RawAfterSpan), cal.analog1At0V,
                                 cal.analog1At5V);
    const float a2 = ScaleAnalog(ReadBe16(tail + LogRecord::kAnalog2RawAfterSpan), cal.analog2At0V,
                                 cal.analog2At5V);
    s.channelValue[kChannelAnalog1] = a1;
    s.channelText.defer(kChannelAnalog1, DeferredText::Fixed(a1, 2));
    s.channelValue[kChannelAnalog2] = a2;
    s.channelText.defer(kChannelAnalog2, DeferredText::Fixed(a2, 2));
    s.sampleTimeText.defer(SampleTime(ReadBe16(tail + LogRecord::kTimeSecondsAfterSpan),
                                      ReadBe16(tail + LogRecord::kTimeMillisecondsAfterSpan)));
    return true;
}

// Field by field as DecodeLogRecord reads them: SetInt's values are the field as a float,
// SetScaled's the field over its divisor in single precision.
float DecodeChannelValue(const unsigned char* r, uint8_t recordType, int channel,
                         const AnalogCalibration& cal) {
    const auto scaled = [](long field, float divisor) { return static_cast<float>(field) / divisor; };
    const auto integer = [](int32_t v) { return static_cast<float>(v); };
    const unsigned char* tail = r + LogRecord::SpanOf(recordType);
    switch (channel) {
        case kChannelAnalog1:
            return ScaleAnalog(ReadBe16(tail + LogRecord::kAnalog1RawAfterSpan), cal.analog1At0V,
                               cal.analog1At5V);
        case kChannelAnalog2:
            return ScaleAnalog(ReadBe16(tail + LogRecord::kAnalog2RawAfterSpan), cal.analog2At0V,
                               cal.analog2At5V);
        case kChannelRpm: return integer(ReadBe16(r + LogRecord::kRpm));
        case kChannelManifoldPressure: return scaled(S16(r + LogRecord::kManifoldPressure), 10.0f);
        case kChannelThrottlePosition: return scaled(S16(r + LogRecord::kThrottlePosition), 10.0f);
        case kChannelCoolantTemp: return scaled(S16(r + LogRecord::kCoolantTemp), 10.0f);
        case kChannelIntakeAirTemp: return scaled(S16(r + LogRecord::kIntakeAirTemp), 10.0f);
        case kChannelBatteryVoltage: return scaled(S16(r + LogRecord::kBatteryVoltage), 10.0f);
        case kChannelInjectorDutyCycle: return integer(r[LogRecord::kInjectorDutyCycle] & 0x7F);
        case kChannelTimingAdvance: return scaled(r[LogRecord::kTimingAdvance], 5.0f);
        case kChannelBarometer: return scaled(ReadBe16(r + LogRecord::kBarometer), 10.0f);
        case kChannelInjector1VeAdjust: return integer(S8(r + LogRecord::kInjector1VeAdjust));
        case kChannelInjector2VeAdjust: return integer(S8(r + LogRecord::kInjector2VeAdjust));
        case kChannelTimingAdjust: return scaled(S8(r + LogRecord::kTimingAdjust), 5.0f);
        default: break;
    }
    if (recordType != LogRecord::kFullType) return 0.0f;
    switch (channel) {
        case kChannelInjector1Pulsewidth:
            return scaled(S32(r + LogRecord::kInjector1Pulsewidth), 16000.0f);
        case kChannelInjector2Pulsewidth:
            return scaled(S32(r + LogRecord::kInjector2Pulsewidth), 16000.0f);
        case kChannelAccelEnrichment: return scaled(S32(r + LogRecord::kAccelEnrichment), 16000.0f);
        case kChannelWheelSpeed: return integer(r[LogRecord::kWheelSpeed]);
        case kChannelLeanVe: return integer(r[LogRecord::kLeanVe]);
        case kChannelAirDensity: return integer(r[LogRecord::kAirDensity]);
        case kChannelWarmupEnrichment: return integer(r[LogRecord::kWarmupEnrichment]);
        case kChannelAfterstartEnrichment: return integer(r[LogRecord::kAfterstartEnrichment]);
        case kChannelPrimePulse: return scaled(r[LogRecord::kPrimePulse], 10.0f);
        case kChannelStepperValue: return integer(r[LogRecord::kStepperValue]);
        default: return 0.0f;
    }
}

}  // namespace dornick
