/*
 * Turns a channel index or a single status bit into the words the user reads. The channel table is
 * indexed by ChannelIndex, and its row 0 is null, so "no source" has no name. Both channel lookups
 * check the range before they index the table.
 */
#include "logdata/ChannelLabels.h"

namespace dornick {
namespace {

struct ChannelNames {
    const char* graph;
    const char* csv;
};

// The rows must stay in ChannelIndex order, 25 in all. CsvHeaderLine builds its header from its
// own strings, so renaming a column here does not change the CSV file's header.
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

const char* StatusBitLabel(uint8_t bit) {
    // The cases match exact values, so a mask with two flags set, such as kStatusFuelPump |
    // kStatusHighTemp, falls to default.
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
    // Channel 25 or -1 gets null without reading past the table.
    return channel > 0 && channel < kChannelCount ? kChannelNames[channel].graph : nullptr;
}

const char* ChannelCsvHeader(int channel) {
    return channel > 0 && channel < kChannelCount ? kChannelNames[channel].csv : nullptr;
}

}  // namespace dornick
