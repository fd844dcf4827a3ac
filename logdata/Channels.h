#pragma once
// The engine channels of a decoded sample, in the order the chart sources, the CSV columns and
// the playback fields follow.

namespace dornick {

// The fixed order of the engine channels shared by the chart sources, the CSV
// columns and the playback fields. Index 0 means "no source".
enum ChannelIndex : int {
    kChannelNone = 0,
    kChannelAnalog1,
    kChannelAnalog2,
    kChannelRpm,
    kChannelManifoldPressure,
    kChannelThrottlePosition,
    kChannelCoolantTemp,
    kChannelIntakeAirTemp,
    kChannelBatteryVoltage,
    kChannelInjectorDutyCycle,
    kChannelTimingAdvance,
    kChannelBarometer,
    kChannelInjector1VeAdjust,
    kChannelInjector2VeAdjust,
    kChannelTimingAdjust,
    kChannelInjector1Pulsewidth,
    kChannelInjector2Pulsewidth,
    kChannelAccelEnrichment,
    kChannelWheelSpeed,
    kChannelLeanVe,
    kChannelAirDensity,
    kChannelWarmupEnrichment,
    kChannelAfterstartEnrichment,
    kChannelPrimePulse,
    kChannelStepperValue,
};
inline constexpr int kChannelCount = 25;
// Channels 15-24 are carried by full records only.
inline constexpr int kFirstFullOnlyChannel = kChannelInjector1Pulsewidth;

// Channel 0's value: no value to draw.
inline constexpr float kNoSourceValue = 11263215.0f;

}  // namespace dornick
