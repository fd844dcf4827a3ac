// The hand-written number texts must equal printf's for every input: float bit
// patterns at every decimal count, and 64-bit integers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "logdata/FixedFormat.h"

using namespace dornick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 4) return 0;
    float value;
    std::memcpy(&value, bytes, 4);
    char got[kFixedTextSize], want[kFixedTextSize];
    // The fifth byte gives the assigned string 0 to 39 'x' characters to begin with. AssignFixed
    // and AssignInteger then write over text that is already there, not only into an empty string.
    // That string carries over from one decimal count to the next and into the integer check.
    std::string assigned = size > 4 ? std::string(bytes[4] % 40, 'x') : std::string();
    for (int decimals = 1; decimals <= 3; ++decimals) {
        const std::size_t n = FormatFixed(value, decimals, got);
        // "%1.*f" takes the decimal count as an argument. The float is widened to double, as
        // printf receives it, so the texts for NaN, infinity and negative zero are compared as
        // well.
        std::snprintf(want, sizeof want, "%1.*f", decimals, static_cast<double>(value));
        AssignFixed(assigned, value, decimals);
        if (n != std::strlen(want) || std::strcmp(got, want) != 0 || assigned != want) std::abort();
    }
    if (size >= 12) {
        int64_t integer;
        // Bytes 4 to 11 overlap the byte that sized the prefix, so one input drives both checks.
        std::memcpy(&integer, bytes + 4, 8);
        const std::size_t n = FormatInteger(integer, got);
        std::snprintf(want, sizeof want, "%lld", static_cast<long long>(integer));
        AssignInteger(assigned, integer);
        if (n != std::strlen(want) || std::strcmp(got, want) != 0 || assigned != want) std::abort();
    }
    return 0;
}
