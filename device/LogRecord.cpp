/*
 * Encodes one engine sample into the record layout that LogRecord.h defines. The buffer starts
 * zeroed, the fields common to both kinds are written, then the full-only fields, then the eight
 * trailing bytes. Those eight bytes sit just past the CRC span, so they land in a different place
 * for each kind. The CRC over the span goes in last.
 */
#include "device/LogRecord.h"

#include "device/RecordCrc.h"

namespace dornick {

std::vector<unsigned char> BuildLogRecord(const LogRecordFields& f, bool full) {
    // The trailing analog and time fields are placed relative to this span. For a full record they
    // take bytes 47 to 54 and end at 55, which is kFullSize; for a short record they take 26 to 33
    // and end at 34.
    const std::size_t span = full ? LogRecord::kFullSpan : LogRecord::kShortSpan;
    // Zero-filled, so the CRC bytes at offsets 1 and 2 still hold zero when RecordCrc reads the
    // span at the end.
    std::vector<unsigned char> r(full ? LogRecord::kFullSize : LogRecord::kShortSize, 0);
    unsigned char* p = r.data();
    p[LogRecord::kRecordType] = full ? LogRecord::kFullType : LogRecord::kShortType;
    p[LogRecord::kEcuType] = f.ecuType;
    p[LogRecord::kFirmwareMajor] = f.firmwareMajor;
    p[LogRecord::kFirmwareMinor] = f.firmwareMinor;
    p[LogRecord::kStatusFlags] = f.statusFlags;
    WriteBe16(p + LogRecord::kRpm, f.rpm);
    // Casting keeps the two's-complement bit pattern of signed fields; a coolant temperature of
    // -400 (that is, -40.0 degC) is stored as 0xFE70.
    WriteBe16(p + LogRecord::kManifoldPressure, static_cast<uint16_t>(f.manifoldPressure));
    WriteBe16(p + LogRecord::kThrottlePosition, static_cast<uint16_t>(f.throttlePosition));
    WriteBe16(p + LogRecord::kCoolantTemp, static_cast<uint16_t>(f.coolantTemp));
    WriteBe16(p + LogRecord::kIntakeAirTemp, static_cast<uint16_t>(f.intakeAirTemp));
    WriteBe16(p + LogRecord::kBatteryVoltage, static_cast<uint16_t>(f.batteryVoltage));
    p[LogRecord::kInjectorDutyCycle] = f.injectorDutyCycle;
    p[LogRecord::kTimingAdvance] = f.timingAdvance;
    WriteBe16(p + LogRecord::kBarometer, f.barometer);
    // The signed byte keeps its bit pattern as well, so an adjustment of -5 is stored as 0xFB.
    p[LogRecord::kInjector1VeAdjust] = static_cast<unsigned char>(f.injector1VeAdjust);
    p[LogRecord::kInjector2VeAdjust] = static_cast<unsigned char>(f.injector2VeAdjust);
    p[LogRecord::kTimingAdjust] = static_cast<unsigned char>(f.timingAdjust);
    // In a short record, bytes 26 and on hold the trailing fields instead, so these offsets are
    // used only when full is set.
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
    WriteBe16(p + span + LogRecord::kAnalog1RawAfterSpan, f.analog1Raw);
    WriteBe16(p + span + LogRecord::kAnalog2RawAfterSpan, f.analog2Raw);
    WriteBe16(p + span + LogRecord::kTimeSecondsAfterSpan, f.timeSeconds);
    WriteBe16(p + span + LogRecord::kTimeMillisecondsAfterSpan, f.timeMilliseconds);
    // This must follow every write inside the span, because the CRC covers all of it; the trailing
    // fields past the span are not covered, so their order does not matter.
    WriteBe16(p + LogRecord::kRecordCrc, RecordCrc(p, span));
    return r;
}

}  // namespace dornick
