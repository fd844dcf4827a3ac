#pragma once

#include <cstddef>
#include <string>

#include "device/EcuTypes.h"

namespace dornick {

// Shown for a code without a catalogue entry.
inline constexpr const char* kEcuTypeUnavailable = "ECU Type: Unavailable";

// The catalogue text for a code 0-17; any other code gives kEcuTypeUnavailable
// (callers are expected to test the code first, but a stray code must not
// read past the table).
std::string EcuTypeText(unsigned code);

// Copies the text for `code` into `dest`, cut to fit `destSize` bytes
// (terminating zero included); the form that fills a fixed text buffer.
void EcuTypeText(unsigned code, char* dest, std::size_t destSize);

}  // namespace dornick
