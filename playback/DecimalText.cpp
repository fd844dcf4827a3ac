/*
 * Reads and prints decimal numbers in the "C" locale whatever the process locale is. Parsing
 * passes a shared "C" locale object to strtod_l, or uses plain strtod when that object could not
 * be made. Formatting switches the calling thread's locale for the length of one snprintf.
 */
#include "playback/DecimalText.h"

#include <locale.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace dornick {

namespace {

// Made once, on the first call, and kept for the process. It is null when newlocale fails, and
// each caller then falls back to the process locale.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// Switches the calling thread to the "C" locale for its lifetime.
class CLocaleScope {
public:
    // uselocale returns the thread's previous locale, which the destructor puts back. Without a
    // "C" locale nothing is switched, and nothing is restored.
    CLocaleScope() : previous_(CLocale() ? uselocale(CLocale()) : locale_t(nullptr)) {}
    ~CLocaleScope() {
        if (previous_) uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

}  // namespace

double ParseDecimal(const std::string& text) {
    if (locale_t c = CLocale()) return strtod_l(text.c_str(), nullptr, c);
    return std::strtod(text.c_str(), nullptr);
}

// Cut toward zero: -2.9 gives -2 and 3e10 gives 2147483647.
int32_t TruncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

int32_t DecimalTextToInt32(const std::string& text, size_t maxLength) {
    return TruncateToInt32(ParseDecimal(text.substr(0, maxLength)));
}

std::string FormatDecimal(const char* format, double value) {
    CLocaleScope c;
    // snprintf cuts any longer output to 511 characters plus the terminating null.
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace dornick
