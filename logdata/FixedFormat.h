#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dornick {

// Room for any text written below, terminating zero included ("%1.3f" of the
// largest float has 39 integer digits).
inline constexpr std::size_t kFixedTextSize = 64;

// Writes what snprintf("%1.<decimals>f", double(value)) writes, for decimals
// 1 to 3 (other counts go to snprintf itself, cut to fit), into `out` (at least
// kFixedTextSize bytes) and returns the length.
// Round-half-even on exact ties and "-0.0" for negatives that round to zero,
// as printf does in the default rounding mode.
std::size_t FormatFixed(float value, int decimals, char* out);

// Writes what snprintf("%lld", value) writes and returns the length; `out`
// needs at least 21 bytes.
std::size_t FormatInteger(int64_t value, char* out);

// The same texts written over an existing string, reusing its storage.
void AssignFixed(std::string& text, float value, int decimals);
void AssignInteger(std::string& text, int64_t value);

}  // namespace dornick
