#pragma once
// The engine sample as the Live Tuner sends it live and keeps it in its log pages.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/BigEndian.h"

namespace dornick {

// Layout of one binary engine sample as the Live Tuner sends and logs it.
// All multi-byte fields are big-endian. Two kinds: short (no full
// diagnostics) and full; the CRC covers the span, the eight bytes after the
// span (two analog inputs and the time stamp) are not covered.
struct LogRecord {
    static constexpr uint8_t kShortType = 0xAA;
    static constexpr uint8_t kFullType = 0x55;
    static constexpr std::size_t kShortSpan = 26;
    static constexpr std::size_t kFullSpan = 47;
    static constexpr std::size_t kShortSize = 34;
    static constexpr std::size_t kFullSize = 55;

    // Field offsets from the record's first byte.
    static constexpr std::size_t kRecordType = 0;
    static constexpr std::size_t kRecordCrc = 1;  // u16
    static constexpr std::size_t kEcuType = 3;
    static constexpr std::size_t kFirmwareMajor = 4;
    static constexpr std::size_t kFirmwareMinor = 5;  // high nibble minor, low nibble sub-version
    static constexpr std::size_t kStatusFlags = 6;
    static constexpr std::size_t kRpm = 7;                 // u16
    static constexpr std::size_t kManifoldPressure = 9;    // s16, 0.1 kPa
    static constexpr std::size_t kThrottlePosition = 11;   // s16, 0.1 %
    static constexpr std::size_t kCoolantTemp = 13;        // s16, 0.1 degC
    static constexpr std::size_t kIntakeAirTemp = 15;      // s16, 0.1 degC
    static constexpr std::size_t kBatteryVoltage = 17;     // s16, 0.1 V
    static constexpr std::size_t kInjectorDutyCycle = 19;  // u8, bit 7 ignored
    static constexpr std::size_t kTimingAdvance = 20;      // u8, 0.2 degree
    static constexpr std::size_t kBarometer = 21;          // u16, 0.1 kPa
    static constexpr std::size_t kInjector1VeAdjust = 23;  // s8, %
    static constexpr std::size_t kInjector2VeAdjust = 24;  // s8, %
    static constexpr std::size_t kTimingAdjust = 25;       // s8, 0.2 degree
    // Full records only.
    static constexpr std::size_t kInjector1Pulsewidth = 26;  // s32, 1/16000 ms
    static constexpr std::size_t kInjector2Pulsewidth = 30;  // s32, 1/16000 ms
    static constexpr std::size_t kAccelEnrichment = 34;      // s32, 1/16000 ms
    static constexpr std::size_t kWheelSpeed = 38;
    static constexpr std::size_t kLeanVe = 39;
    static constexpr std::size_t kAirDensity = 40;
    static constexpr std::size_t kWarmupEnrichment = 41;
    static constexpr std::size_t kAfterstartEnrichment = 42;
    static constexpr std::size_t kPrimePulse = 43;  // 0.1 ms
    static constexpr std::size_t kStepperValue = 44;
    static constexpr std::size_t kErrorCodes = 45;  // u16, bit 15-k = error code k
    // After the span S, relative to S.
    static constexpr std::size_t kAnalog1RawAfterSpan = 0;
    static constexpr std::size_t kAnalog2RawAfterSpan = 2;
    static constexpr std::size_t kTimeSecondsAfterSpan = 4;
    static constexpr std::size_t kTimeMillisecondsAfterSpan = 6;

    // CRC span for a record type byte; 0 for an unknown kind.
    static constexpr std::size_t SpanOf(uint8_t type) {
        return type == kShortType ? kShortSpan : type == kFullType ? kFullSpan : 0;
    }
    // Whole record size for a record type byte; 0 for an unknown kind.
    static constexpr std::size_t SizeOf(uint8_t type) {
        return type == kShortType ? kShortSize : type == kFullType ? kFullSize : 0;
    }
};

// Status bits of statusFlags.
enum StatusBit : uint8_t {
    kStatusCrankingFuel = 0x01,
    kStatusRevLimiterHit = 0x02,
    kStatusFuelPump = 0x04,
    kStatusHighTemp = 0x08,
    kStatusIscCalibrating = 0x10,   // meaningful only when the ECU type reports ISC
    kStatusSpeedLimiterHit = 0x20,  // only when the ECU type reports the speed limiter
    kStatusCoolingFan = 0x40,       // only when the ECU type reports the cooling fan
    kStatusEcuError = 0x80,
};

// Field values of one record, for writers (engine simulation, tests).
struct LogRecordFields {
    uint8_t ecuType = 0;
    uint8_t firmwareMajor = 0;
    uint8_t firmwareMinor = 0;
    uint8_t statusFlags = 0;
    uint16_t rpm = 0;
    int16_t manifoldPressure = 0;
    int16_t throttlePosition = 0;
    int16_t coolantTemp = 0;
    int16_t intakeAirTemp = 0;
    int16_t batteryVoltage = 0;
    uint8_t injectorDutyCycle = 0;
    uint8_t timingAdvance = 0;
    uint16_t barometer = 0;
    int8_t injector1VeAdjust = 0;
    int8_t injector2VeAdjust = 0;
    int8_t timingAdjust = 0;
    int32_t injector1Pulsewidth = 0;
    int32_t injector2Pulsewidth = 0;
    int32_t accelEnrichment = 0;
    uint8_t wheelSpeed = 0;
    uint8_t leanVe = 0;
    uint8_t airDensity = 0;
    uint8_t warmupEnrichment = 0;
    uint8_t afterstartEnrichment = 0;
    uint8_t primePulse = 0;
    uint8_t stepperValue = 0;
    uint16_t errorCodes = 0;
    uint16_t analog1Raw = 0;
    uint16_t analog2Raw = 0;
    uint16_t timeSeconds = 0;
    uint16_t timeMilliseconds = 0;
};

// Encodes a short (34-byte) or full (55-byte) record with a valid CRC.
std::vector<unsigned char> BuildLogRecord(const LogRecordFields& fields, bool full);

}  // namespace dornick
