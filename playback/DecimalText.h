#pragma once
// Numbers the user types and reads, as the C library reads and prints them in its "C" locale:
// a point before the fraction whatever the desktop's language (the toolkit sets the process
// locale to the user's, where strtod would stop at the point and read 7.35 as 7).
#include <cstdint>
#include <string>

namespace dornick {

// strtod of the text: leading blanks, sign, digits, fraction, exponent; 0 when it is not a
// number.
double ParseDecimal(const std::string& text);

// Cut toward zero to a signed 32-bit integer. Values beyond the integer's range give its
// nearest end, and nan gives 0, so that no typed text can make the conversion undefined.
int32_t TruncateToInt32(double value);

// ParseDecimal of at most the first `maxLength` characters, cut toward zero.
int32_t DecimalTextToInt32(const std::string& text, size_t maxLength);

// snprintf(format, value) for a format with one floating-point conversion ("%1.1f sec").
std::string FormatDecimal(const char* format, double value);

}  // namespace dornick
