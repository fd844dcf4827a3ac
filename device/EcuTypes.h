#pragma once
// The ECU type code every engine sample carries, and what each kind of engine controller
// reports and allows.

namespace dornick {

// Number of known ECU type codes (0-17).
inline constexpr unsigned kEcuTypeCount = 18;

// Which status bits are meaningful and which live-tune buttons may be used
// for one kind of engine controller.
struct EcuCapabilities {
    bool pw1TuneAvailable = false;
    bool pw2TuneAvailable = false;
    bool iscReported = false;
    bool speedLimiterReported = false;
    bool coolingFanReported = false;

    friend bool operator==(const EcuCapabilities&, const EcuCapabilities&) = default;
};

// Capability row for a code; any code outside 0-17 gives all false.
EcuCapabilities LookupEcuCapabilities(unsigned code);

}  // namespace dornick
