/*
 * Builds the table of decoded channels once, from rows of index, short name, unit, integral flag
 * and band edges. Each channel's label comes from ChannelGraphName. Lookups by short name compare
 * the expression spellings, so "-" and "_" match each other.
 */
#include "analysis/ChannelCatalogue.h"

#include "logdata/ChannelLabels.h"
#include "logdata/Channels.h"

namespace dornick::analysis {

const std::vector<ChannelInfo>& DecodedChannels() {
    // A function-local static is built once, on the first call, and lives until exit, so the
    // returned reference and the pointers FindDecodedChannel hands out stay valid.
    static const std::vector<ChannelInfo> channels = [] {
        struct Row {
            int index;
            const char* name;
            const char* unit;
            bool integral;
            std::vector<double> bands;
        };
        // Rows are in ChannelIndex order, and BandEdgesOf indexes this vector as channel - 1, so
        // inserting a row out of place shifts every later channel. Each edge list must ascend,
        // because ChannelSums::add counts the edges at or below the value.
        const std::vector<Row> rows{
            {kChannelAnalog1, "analog1", "V", false, {1, 2, 3, 4}},
            {kChannelAnalog2, "analog2", "V", false, {1, 2, 3, 4}},
            {kChannelRpm, "rpm", "rpm", true, {1000, 2000, 3000, 4000, 5000, 6000, 7000}},
            {kChannelManifoldPressure, "map", "kPa", false, {30, 50, 70, 90}},
            {kChannelThrottlePosition, "tps", "%", false, {5, 25, 50, 75, 90}},
            {kChannelCoolantTemp, "ect", "°C", false, {40, 70, 90, 105}},
            {kChannelIntakeAirTemp, "iat", "°C", false, {0, 20, 40, 60}},
            {kChannelBatteryVoltage, "battery", "V", false, {12, 13, 14, 15}},
            {kChannelInjectorDutyCycle, "duty", "%", true, {25, 50, 75, 90}},
            {kChannelTimingAdvance, "timing", "°", false, {10, 20, 30, 40}},
            {kChannelBarometer, "baro", "kPa", false, {80, 90, 100}},
            // Adjustments: below zero, none, above zero.
            {kChannelInjector1VeAdjust, "ve1", "%", true, {-0.5, 0.5}},
            {kChannelInjector2VeAdjust, "ve2", "%", true, {-0.5, 0.5}},
            {kChannelTimingAdjust, "timing-adj", "°", false, {-0.1, 0.1}},
            {kChannelInjector1Pulsewidth, "pw1", "ms", false, {2, 4, 6, 8}},
            {kChannelInjector2Pulsewidth, "pw2", "ms", false, {2, 4, 6, 8}},
            {kChannelAccelEnrichment, "accel", "ms", false, {0.05, 1, 2}},
            {kChannelWheelSpeed, "speed", "km/h", true, {1, 20, 40, 60}},
            {kChannelLeanVe, "lean-ve", "%", true, {80, 90, 100, 110}},
            {kChannelAirDensity, "air-density", "%", true, {90, 100, 110}},
            {kChannelWarmupEnrichment, "warmup", "%", true, {1, 10, 25}},
            {kChannelAfterstartEnrichment, "afterstart", "%", true, {1, 10, 25}},
            {kChannelPrimePulse, "prime", "ms", false, {1, 5, 10}},
            {kChannelStepperValue, "stepper", "steps", true, {25, 50, 75, 100}},
        };
        std::vector<ChannelInfo> out;
        for (const Row& r : rows)
            out.push_back({r.index, r.name, ChannelGraphName(r.index), r.unit,
                           r.index >= kFirstFullOnlyChannel, r.integral, r.bands});
        return out;
    }();
    return channels;
}

// Only '-' is replaced: "timing-adj" becomes "timing_adj".
std::string ExpressionName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '-') c = '_';
    return out;
}

// A linear scan of the 24 rows, normalising both sides, so "lean_ve" and "lean-ve" find the same
// entry. A null result means no decoded channel; the time column and derived names are not found
// here.
const ChannelInfo* FindDecodedChannel(std::string_view name) {
    const std::string wanted = ExpressionName(name);
    for (const ChannelInfo& c : DecodedChannels())
        if (ExpressionName(c.name) == wanted) return &c;
    return nullptr;
}

}  // namespace dornick::analysis
