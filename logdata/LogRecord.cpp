/*
 * Turns a LogRecordFields into the bytes of one log record and supplies display text for status
 * bits and channels. BuildLogRecord writes each field at its LogRecord offset in a zero-filled
 * buffer, using the full or the short layout, and then computes RecordCrc over the record's span.
 * The three lookups return nullptr for anything they do not name, so callers can skip unnamed bits
 * and channels.
 */
#include "logdata/LogRecord.h"

#include "logdata/RecordCrc.h"

namespace dornick {
namespace {

// Two texts per channel: the label shown on graphs and the CSV column header, which often adds the
// unit.
struct ChannelNames {
    const char* graph;
    const char* csv;
};

// Indexed by channel number. Slot 0 holds no names, so channel 0 reads as unnamed through both
// lookups below.
constexpr ChannelNames kChannelNames[kChannelCount] = {
    {nullptr, nullptr},
    {"Analog 1", "Analog 1"},
    {"Analog 2", "Analog 2"},
    {"RPM", "RPM"},
    {"Manifold Air Pressure", "MAP - Manifold Air Pressure (kPa)"},
    {"Throttle Position Sensor", "TPS - Throttle Position Sensor (%)"},
    {"Engine Coolant Temp.", "ECT - Engine Coolant Temp. (Deg.C)"},
    {"Intake Air Temp.", "IAT - Intake Air Temperature (Deg.C)"},
    {"Battery Voltage", "Battery Voltage (V)"},
    {"Injector Duty Cycle", "Duty Cycle"},
    {"Timing Advance", "Timing Advance (Degrees)"},
    {"Barometer", "Barometer (kPa)"},
    {"Injector #1 VE Adjustment", "Injector #1 VE Adjustment"},
    {"Injector #2 VE Adjustment", "Injector #2 VE Adjustment"},
    {"Timing Advance Adjustment", "Timing Advance Adjustment (Degrees)"},
    {"Injector #1 Pulsewidth", "Injector #1 Pulsewidth (mS)"},
    {"Injector #2 Pulsewidth", "Injector #2 Pulsewidth (mS)"},
    {"Acceleration Enrichment", "Acceleration Enrichment (mS)"},
    {"Wheel Speed", "Wheel Speed (kph)"},
    {"Lean VE", "Lean VE (%)"},
    {"Air Density", "Air Density (%)"},
    {"Warmup Enrichment", "Warmup Enrichment (%)"},
    {"Afterstart Enrichment", "Afterstart Enrichment (%)"},
    {"Prime Pulse", "Prime Pulse (mS)"},
    {"Stepper Value", "Stepper Value (steps)"},
};

}  // namespace

// Maps one of the eight named status constants to its label. Any other value gives nullptr.
const char* StatusBitLabel(uint8_t bit) {
    switch (bit) {
        case kStatusCrankingFuel:
            return "Cranking Fuel";
        case kStatusRevLimiterHit:
            return "Rev. Limiter Hit";
        case kStatusFuelPump:
            return "Fuel Pump";
        case kStatusHighTemp:
            return "High Temp.";
        case kStatusIscCalibrating:
            return "ISC Calibrating";
        case kStatusSpeedLimiterHit:
            return "Speed Limiter Hit";
        case kStatusCoolingFan:
            return "Cooling Fan";
        case kStatusEcuError:
            return "ECU Error";
        default:
            return nullptr;
    }
}

const char* ChannelGraphName(int channel) {
    // The bounds test keeps a negative channel, or one of kChannelCount and up, from indexing past
    // the table.
    return channel > 0 && channel < kChannelCount ? kChannelNames[channel].graph : nullptr;
}

const char* ChannelCsvHeader(int channel) {
    return channel > 0 && channel < kChannelCount ? kChannelNames[channel].csv : nullptr;
}

std::vector<unsigned char> BuildLogRecord(const LogRecordFields& f, bool full) {
    // `full` picks both the buffer size and the span. The span also fixes where the trailing
    // analog and time fields go. The buffer starts zeroed, so a byte no field writes reads as 0.
    const std::size_t span = full ? LogRecord::kFullSpan : LogRecord::kShortSpan;
    std::vector<unsigned char> r(full ? LogRecord::kFullSize : LogRecord::kShortSize, 0);
    unsigned char* p = r.data();
    p[LogRecord::kRecordType] = full ? LogRecord::kFullType : LogRecord::kShortType;
    p[LogRecord::kEcuType] = f.ecuType;
    p[LogRecord::kFirmwareMajor] = f.firmwareMajor;
    p[LogRecord::kFirmwareMinor] = f.firmwareMinor;
    p[LogRecord::kStatusFlags] = f.statusFlags;
    WriteBe16(p + LogRecord::kRpm, f.rpm);
    // A negative value keeps its two's-complement bits. For example, -5 becomes 0xFFFB in two
    // bytes, and in the one-byte VE adjustments below it becomes 251.
    WriteBe16(p + LogRecord::kManifoldPressure, static_cast<uint16_t>(f.manifoldPressure));
    WriteBe16(p + LogRecord::kThrottlePosition, static_cast<uint16_t>(f.throttlePosition));
    WriteBe16(p + LogRecord::kCoolantTemp, static_cast<uint16_t>(f.coolantTemp));
    WriteBe16(p + LogRecord::kIntakeAirTemp, static_cast<uint16_t>(f.intakeAirTemp));
    WriteBe16(p + LogRecord::kBatteryVoltage, static_cast<uint16_t>(f.batteryVoltage));
    p[LogRecord::kInjectorDutyCycle] = f.injectorDutyCycle;
    p[LogRecord::kTimingAdvance] = f.timingAdvance;
    WriteBe16(p + LogRecord::kBarometer, f.barometer);
    p[LogRecord::kInjector1VeAdjust] = static_cast<unsigned char>(f.injector1VeAdjust);
    p[LogRecord::kInjector2VeAdjust] = static_cast<unsigned char>(f.injector2VeAdjust);
    p[LogRecord::kTimingAdjust] = static_cast<unsigned char>(f.timingAdjust);
    // These fields exist only in the full layout.
    if (full) {
        WriteBe32(p + LogRecord::kInjector1Pulsewidth,
                  static_cast<uint32_t>(f.injector1Pulsewidth));
        WriteBe32(p + LogRecord::kInjector2Pulsewidth,
                  static_cast<uint32_t>(f.injector2Pulsewidth));
        WriteBe32(p + LogRecord::kAccelEnrichment, static_cast<uint32_t>(f.accelEnrichment));
        p[LogRecord::kWheelSpeed] = f.wheelSpeed;
        p[LogRecord::kLeanVe] = f.leanVe;
        p[LogRecord::kAirDensity] = f.airDensity;
        p[LogRecord::kWarmupEnrichment] = f.warmupEnrichment;
        p[LogRecord::kAfterstartEnrichment] = f.afterstartEnrichment;
        p[LogRecord::kPrimePulse] = f.primePulse;
        p[LogRecord::kStepperValue] = f.stepperValue;
        WriteBe16(p + LogRecord::kErrorCodes, f.errorCodes);
    }
    // These offsets count from the end of the span, so the same four fields land at different
    // positions in the short and full layouts.
    WriteBe16(p + span + LogRecord::kAnalog1RawAfterSpan, f.analog1Raw);
    WriteBe16(p + span + LogRecord::kAnalog2RawAfterSpan, f.analog2Raw);
    WriteBe16(p + span + LogRecord::kTimeSecondsAfterSpan, f.timeSeconds);
    WriteBe16(p + span + LogRecord::kTimeMillisecondsAfterSpan, f.timeMilliseconds);
    // The check is computed last, once every byte it reads inside the span holds its final value.
    // It is then stored at kRecordCrc.
    WriteBe16(p + LogRecord::kRecordCrc, RecordCrc(p, span));
    return r;
}

}  // namespace dornick
