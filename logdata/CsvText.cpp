#include "logdata/CsvText.h"

#include <cstdio>

namespace dornick {

namespace {

// Printed one after another as formats, so that each "%%" comes out as a single "%".
constexpr const char* kHeaderFormats[] = {
    "Log Number,Sample Time,Analog 1,Analog 2,",
    "RPM,MAP - Manifold Air Pressure (kPa),TPS - Throttle Position Sensor (%%),ECT - Engine "
    "Coolant Temp. (Deg.C),IAT - Intake Air Temperature (Deg.C),Battery Voltage (V),Duty "
    "Cycle,Timing Advance (Degrees),Barometer (kPa),Injector #1 VE Adjustment,Injector #2 VE "
    "Adjustment,Timing Advance Adjustment (Degrees),",
    "Injector #1 Pulsewidth (mS),Injector #2 Pulsewidth (mS),Acceleration Enrichment "
    "(mS),Wheel Speed (kph),Lean VE (%%),Air Density (%%),Warmup Enrichment (%%),Afterstart "
    "Enrichment (%%),Prime Pulse (mS),Stepper Value (steps),",
    "Cranking Fuel,Rev. Limiter Hit,Fuel Pump,High Temp.,ISC Calibrating,Speed Limiter "
    "Hit,Cooling Fan,Error Codes\n",
};

// What printing the formats gives: they hold no conversion but "%%".
std::string FormatHeader() {
    std::string line;
    for (const char* format : kHeaderFormats) {
        for (const char* p = format; *p; ++p) {
            line += *p;
            if (p[0] == '%' && p[1] == '%') ++p;
        }
    }
    return line;
}

void AppendOnOff(std::string& out, bool on, bool last = false) {
    out += on ? "ON" : "OFF";
    if (!last) out += ',';
}

// A status column that only some ECU types report: N/A for the others.
void AppendReported(std::string& out, bool reported, bool on) {
    if (!reported)
        out += "N/A,";
    else
        AppendOnOff(out, on);
}

}  // namespace

const std::string& CsvHeaderLine() {
    static const std::string line = FormatHeader();
    return line;
}

void AppendCsvLogHeading(std::string& out, const DecodedSample& first) {
    out += first.ecuTypeText.str();
    out += '\n';
    out += first.firmwareText.str();
    out += '\n';
    out += CsvHeaderLine();
}

void AppendCsvRow(std::string& out, int logNumber, const DecodedSample& s) {
    char number[16];
    std::snprintf(number, sizeof number, "%d,", logNumber);
    out += number;
    out += s.sampleTimeText.str();
    out += ',';
    // Channels 1 to 24 in their fixed order: the analog inputs, then the engine's values.
    for (int ch = kChannelAnalog1; ch < kChannelCount; ++ch) {
        out += s.channelText[static_cast<std::size_t>(ch)];
        out += ',';
    }
    const uint8_t f = s.statusFlags;
    AppendOnOff(out, f & kStatusCrankingFuel);
    AppendOnOff(out, f & kStatusRevLimiterHit);
    AppendOnOff(out, f & kStatusFuelPump);
    AppendOnOff(out, f & kStatusHighTemp);
    AppendReported(out, s.capabilities.iscReported, f & kStatusIscCalibrating);
    AppendReported(out, s.capabilities.speedLimiterReported, f & kStatusSpeedLimiterHit);
    AppendReported(out, s.capabilities.coolingFanReported, f & kStatusCoolingFan);
    AppendOnOff(out, f & kStatusEcuError, true);
    out += '\n';
}

}  // namespace dornick
