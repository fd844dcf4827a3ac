#pragma once
// The CSV an export must write, worked out apart from the library: records read by their field
// table (offsets, widths, signedness), the CRC by its register rule, the texts by their printf
// formats, and a log file walked by the rules a damaged file is read by. Only the ECU type
// catalogue (its texts and capabilities) is taken from the library.
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device/LogRecord.h"
#include "logdata/EcuCatalogue.h"

namespace dornick::reference {

using Bytes = std::vector<unsigned char>;

inline constexpr const char* kHeader =
    "Log Number,Sample Time,Analog 1,Analog 2,RPM,MAP - Manifold Air Pressure (kPa),TPS - "
    "Throttle Position Sensor (%),ECT - Engine Coolant Temp. (Deg.C),IAT - Intake Air "
    "Temperature (Deg.C),Battery Voltage (V),Duty Cycle,Timing Advance (Degrees),Barometer "
    "(kPa),Injector #1 VE Adjustment,Injector #2 VE Adjustment,Timing Advance Adjustment "
    "(Degrees),Injector #1 Pulsewidth (mS),Injector #2 Pulsewidth (mS),Acceleration Enrichment "
    "(mS),Wheel Speed (kph),Lean VE (%),Air Density (%),Warmup Enrichment (%),Afterstart "
    "Enrichment (%),Prime Pulse (mS),Stepper Value (steps),Cranking Fuel,Rev. Limiter Hit,Fuel "
    "Pump,High Temp.,ISC Calibrating,Speed Limiter Hit,Cooling Fan,Error Codes";

inline std::string Printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
inline std::string Printed(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// One row of a record's fields, with the calibration 0 V = 0, 5 V = 5.
inline std::string ExpectedRow(int log, const LogRecordFields& f, bool full) {
    std::string row = Printed("%d", log) + ",";
    const int t = f.timeSeconds * 1000 + f.timeMilliseconds;
    row += Printed("%1.3f", static_cast<double>(static_cast<float>(t) / 1000.0f)) + ",";
    for (uint16_t n : {f.analog1Raw, f.analog2Raw}) {
        const float volts = static_cast<float>(n * 4.31 / 1023.0);
        const float value = static_cast<float>(volts * ((5.0f - 0.0f) / 5.0) + 0.0f);
        row += Printed("%1.2f", static_cast<double>(value)) + ",";
    }
    auto tenth = [](int v) {
        return Printed("%1.1f", static_cast<double>(static_cast<float>(v) / 10.0f));
    };
    auto fifth = [](int v) {
        return Printed("%1.1f", static_cast<double>(static_cast<float>(v) / 5.0f));
    };
    row += Printed("%d", f.rpm) + "," + tenth(f.manifoldPressure) + "," +
           tenth(f.throttlePosition) + "," + tenth(f.coolantTemp) + "," + tenth(f.intakeAirTemp) +
           "," + tenth(f.batteryVoltage) + "," + Printed("%d", f.injectorDutyCycle & 0x7F) + "," +
           fifth(f.timingAdvance) + "," + tenth(f.barometer) + "," +
           Printed("%d", f.injector1VeAdjust) + "," + Printed("%d", f.injector2VeAdjust) + "," +
           fifth(f.timingAdjust) + ",";
    if (full) {
        auto ms = [](int32_t v, const char* format) {
            return Printed(format, static_cast<double>(static_cast<float>(v) / 16000.0f));
        };
        row += ms(f.injector1Pulsewidth, "%1.2f") + "," + ms(f.injector2Pulsewidth, "%1.2f") + "," +
               ms(f.accelEnrichment, "%1.1f") + "," + Printed("%d", f.wheelSpeed) + "," +
               Printed("%d", f.leanVe) + "," + Printed("%d", f.airDensity) + "," +
               Printed("%d", f.warmupEnrichment) + "," + Printed("%d", f.afterstartEnrichment) +
               "," + tenth(f.primePulse) + "," + Printed("%d", f.stepperValue) + ",";
    } else {
        row += "0,0,0,0,0,0,0,0,0,0,";
    }
    const EcuCapabilities caps = LookupEcuCapabilities(f.ecuType);
    auto onOff = [&](uint8_t bit) { return std::string(f.statusFlags & bit ? "ON" : "OFF"); };
    auto reported = [&](bool r, uint8_t bit) { return r ? onOff(bit) : std::string("N/A"); };
    row += onOff(0x01) + "," + onOff(0x02) + "," + onOff(0x04) + "," + onOff(0x08) + "," +
           reported(caps.iscReported, 0x10) + "," + reported(caps.speedLimiterReported, 0x20) +
           "," + reported(caps.coolingFanReported, 0x40) + "," + onOff(0x80) + "\n";
    return row;
}

// The three lines before a log's rows.
inline std::string ExpectedHeading(const LogRecordFields& f) {
    const int minor = f.firmwareMinor >> 4, sub = f.firmwareMinor & 0x0F;
    char version[32];
    if (sub)
        std::snprintf(version, sizeof version, "%x.%x%x", f.firmwareMajor, minor, sub);
    else
        std::snprintf(version, sizeof version, "%x.%x", f.firmwareMajor, minor);
    return EcuTypeText(f.ecuType) + "\nECU Firmware Version: " + version + "\n" + kHeader + "\n";
}

inline uint16_t U16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline int16_t S16(const unsigned char* p) {
    return static_cast<int16_t>(U16(p));
}
inline int32_t S32(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 |
                                p[3]);
}

// The record CRC one byte at a time by its register rule, bytes 1 and 2 counted as zero.
inline uint16_t Crc(const unsigned char* record, size_t span) {
    uint16_t c = 0xFFFF;
    for (size_t i = 0; i < span; ++i) {
        const uint8_t b = i == 1 || i == 2 ? 0 : record[i];
        c = static_cast<uint16_t>((c >> 8) | (c << 8));
        c ^= b;
        c ^= static_cast<uint16_t>((c & 0xFF) >> 4);
        c ^= static_cast<uint16_t>(c << 12);
        c ^= static_cast<uint16_t>((c & 0xFF) << 5);
    }
    return c;
}

struct ReadRecord {
    LogRecordFields fields;
    bool full = false;
};

// The record at `at` when it passes its checks: a known kind byte, the whole record of that kind
// within the data (a short record may end the data), and its CRC.
inline std::optional<ReadRecord> Read(const unsigned char* data, size_t size, size_t at) {
    if (at >= size) return std::nullopt;
    const unsigned char* r = data + at;
    if (r[0] != 0xAA && r[0] != 0x55) return std::nullopt;
    const bool full = r[0] == 0x55;
    if (at + (full ? 55 : 34) > size) return std::nullopt;
    const size_t span = full ? 47 : 26;
    if (Crc(r, span) != U16(r + 1)) return std::nullopt;
    LogRecordFields f;
    f.ecuType = r[3];
    f.firmwareMajor = r[4];
    f.firmwareMinor = r[5];
    f.statusFlags = r[6];
    f.rpm = U16(r + 7);
    f.manifoldPressure = S16(r + 9);
    f.throttlePosition = S16(r + 11);
    f.coolantTemp = S16(r + 13);
    f.intakeAirTemp = S16(r + 15);
    f.batteryVoltage = S16(r + 17);
    f.injectorDutyCycle = r[19];
    f.timingAdvance = r[20];
    f.barometer = U16(r + 21);
    f.injector1VeAdjust = static_cast<int8_t>(r[23]);
    f.injector2VeAdjust = static_cast<int8_t>(r[24]);
    f.timingAdjust = static_cast<int8_t>(r[25]);
    if (full) {
        f.injector1Pulsewidth = S32(r + 26);
        f.injector2Pulsewidth = S32(r + 30);
        f.accelEnrichment = S32(r + 34);
        f.wheelSpeed = r[38];
        f.leanVe = r[39];
        f.airDensity = r[40];
        f.warmupEnrichment = r[41];
        f.afterstartEnrichment = r[42];
        f.primePulse = r[43];
        f.stepperValue = r[44];
    }
    f.analog1Raw = U16(r + span);
    f.analog2Raw = U16(r + span + 2);
    f.timeSeconds = U16(r + span + 4);
    f.timeMilliseconds = U16(r + span + 6);
    return ReadRecord{f, full};
}

// The CSV of a whole log file. A page belongs to the log its trailer names when the trailer
// can be true (log number below 8192, record size 34 or 55, its records within the bytes used,
// the bytes used within the data area); a log's records are those of its pages in file order,
// wherever its pages lie; logs are written by number; a log's heading comes with its record 0,
// when that record passes its checks.
inline std::string ExpectedCsv(const Bytes& file) {
    if (file.size() < 2) return {};
    const size_t pageSize = U16(file.data());
    if (pageSize != 264 && pageSize != 528) return {};
    const size_t pages = (file.size() - 2) / pageSize;
    const unsigned char* data = file.data() + 2;
    const size_t size = pages * pageSize;
    std::map<int, std::vector<size_t>> logs;
    for (size_t k = 0; k < pages; ++k) {
        const unsigned char* t = data + (k + 1) * pageSize - 16;
        const int log = U16(t), used = U16(t + 2), recordSize = U16(t + 4), count = U16(t + 6);
        if (log < 8192 && (recordSize == 34 || recordSize == 55) && count * recordSize <= used &&
            used <= static_cast<int>(pageSize) - 16)
            logs[log].push_back(k);
    }
    std::string csv;
    for (const auto& [log, logPages] : logs) {
        int r = 0;
        for (size_t k : logPages) {
            const unsigned char* t = data + (k + 1) * pageSize - 16;
            for (int i = 0; i < U16(t + 6); ++i, ++r) {
                const std::optional<ReadRecord> rec =
                    Read(data, size, k * pageSize + i * U16(t + 4));
                if (!rec) continue;
                if (r == 0) csv += ExpectedHeading(rec->fields);
                csv += ExpectedRow(log, rec->fields, rec->full);
            }
        }
    }
    return csv;
}

}  // namespace dornick::reference
