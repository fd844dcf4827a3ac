#pragma once

#include <cstddef>
#include <string>

namespace dornick {

// Number of known ECU type codes (0-17).
inline constexpr unsigned kEcuTypeCount = 18;

// Shown for a code without a catalogue entry.
inline constexpr const char* kEcuTypeUnavailable = "ECU Type: Unavailable";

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

// The catalogue text for a code 0-17; any other code gives kEcuTypeUnavailable
// (callers are expected to test the code first, but a stray code must not
// read past the table).
std::string EcuTypeText(unsigned code);

// Copies the text for `code` into `dest`, cut to fit `destSize` bytes
// (terminating zero included); the form that fills a fixed text buffer.
void EcuTypeText(unsigned code, char* dest, std::size_t destSize);

// Capability row for a code; any code outside 0-17 gives all false.
EcuCapabilities LookupEcuCapabilities(unsigned code);

}  // namespace dornick
