#include "logdata/FixedFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dornick {
namespace {

constexpr uint64_t kPow10[] = {1ull,
                               10ull,
                               100ull,
                               1000ull,
                               10000ull,
                               100000ull,
                               1000000ull,
                               10000000ull,
                               100000000ull,
                               1000000000ull,
                               10000000000ull,
                               100000000000ull,
                               1000000000000ull,
                               10000000000000ull,
                               100000000000000ull,
                               1000000000000000ull,
                               10000000000000000ull,
                               100000000000000000ull,
                               1000000000000000000ull,
                               10000000000000000000ull};

int DigitCount(uint64_t v) {
    int n = 1;
    while (n < 20 && v >= kPow10[n]) ++n;
    return n;
}

// A number as sign, decimal units and the digits after the point; knowing the
// length first lets the digits be written once, straight to their place.
struct Digits {
    bool negative = false;
    uint64_t units = 0;
    int decimals = 0;  // 0: an integer, no point
    std::size_t length = 0;
};

Digits IntegerDigits(int64_t value) {
    Digits d;
    d.negative = value < 0;
    // Negated in unsigned arithmetic so that the most negative value works.
    d.units =
        d.negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    d.length = static_cast<std::size_t>(d.negative) + static_cast<std::size_t>(DigitCount(d.units));
    return d;
}

// False when printf itself has to write the value: decimals other than 1-3,
// not finite, or too large to be held exactly once scaled.
bool FixedDigits(float value, int decimals, Digits& d) {
    static constexpr double kScale[] = {1.0, 10.0, 100.0, 1000.0};
    if (decimals < 1 || decimals > 3) return false;
    // A float has 24 significant bits and 10^3 needs 7 more: the product is
    // exact in double, so rounding it to an integer rounds the exact value.
    const double scaled = static_cast<double>(value) * kScale[decimals];
    if (!(std::fabs(scaled) < 0x1p53)) return false;  // also infinities and NaN
    // nearbyint honours the rounding mode: ties to even by default, as printf.
    d.units = static_cast<uint64_t>(std::fabs(std::nearbyint(scaled)));
    // printf keeps the sign of negative zero and of values rounding to zero.
    d.negative = std::signbit(value);
    d.decimals = decimals;
    const int digits = std::max(DigitCount(d.units), decimals + 1);  // "0.05", not ".05"
    d.length = static_cast<std::size_t>(d.negative) + static_cast<std::size_t>(digits) + 1;
    return true;
}

// Writes exactly d.length characters, no terminating zero.
void Write(const Digits& d, char* out) {
    char* p = out + d.length;
    uint64_t v = d.units;
    for (int i = 0; i < d.decimals; ++i) {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    if (d.decimals > 0) *--p = '.';
    // 32-bit division is cheaper; nearly every decoded value fits.
    while (v > 0xFFFFFFFFu) {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    uint32_t w = static_cast<uint32_t>(v);
    do {
        *--p = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w != 0);
    if (d.negative) *--p = '-';
}

std::size_t PrintfFixed(float value, int decimals, char* out) {
    const int n = std::snprintf(out, kFixedTextSize, "%1.*f", decimals, static_cast<double>(value));
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    return std::min(static_cast<std::size_t>(n), kFixedTextSize - 1);  // cut to fit
}

// Sizes the string and writes in place: no temporary, and a short text stays
// in the string's inline storage.
void AssignDigits(std::string& text, const Digits& d) {
    text.resize(d.length);
    Write(d, text.data());
}

}  // namespace

std::size_t FormatFixed(float value, int decimals, char* out) {
    Digits d;
    if (!FixedDigits(value, decimals, d)) return PrintfFixed(value, decimals, out);
    Write(d, out);
    out[d.length] = '\0';
    return d.length;
}

std::size_t FormatInteger(int64_t value, char* out) {
    const Digits d = IntegerDigits(value);
    Write(d, out);
    out[d.length] = '\0';
    return d.length;
}

void AssignFixed(std::string& text, float value, int decimals) {
    Digits d;
    if (FixedDigits(value, decimals, d)) return AssignDigits(text, d);
    char buf[kFixedTextSize];
    text.assign(buf, PrintfFixed(value, decimals, buf));
}

void AssignInteger(std::string& text, int64_t value) {
    AssignDigits(text, IntegerDigits(value));
}

}  // namespace dornick
