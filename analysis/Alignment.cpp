/*
 * Reads an alignment (the start of a log, a fixed time, or the first record where a channel
 * crosses a threshold), writes it back as text, and turns it into a time in seconds for one log.
 * ParseAlignment only fills the struct. AlignmentTime then reads the log's time column and, for an
 * event, the named channel's column. Alignment::text supplies the wording of its error when no
 * record matches.
 */
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "analysis/LogNumbers.h"
#include "analysis/Views.h"

namespace dornick::analysis {
namespace {

// The empty check comes first because strtod on "" stops at the terminator and would pass as 0.
// The whole text must be consumed, so "12.5s" fails. Infinities and NaN that strtod accepts are
// refused by the finiteness test.
bool ReadNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// Each character is cast to unsigned char because isspace on a negative char is undefined.
std::string Trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

}  // namespace

// %g keeps numbers short: a threshold of 90 gives "tps>90", and 12.5 seconds gives "t=12.5".
std::string Alignment::text() const {
    char number[32];
    switch (kind) {
        case Kind::First:
            return "first";
        case Kind::Time:
            std::snprintf(number, sizeof number, "t=%g", seconds);
            return number;
        case Kind::Event:
            std::snprintf(number, sizeof number, "%g", threshold);
            return channel + op + number;
    }
    return {};
}

bool ParseAlignment(const std::string& raw, Alignment& out, std::string& error) {
    const std::string text = Trimmed(raw);
    // Reset first, so empty, "first" and "start" all leave the default-constructed Alignment.
    out = Alignment{};
    if (text.empty() || text == "first" || text == "start") return true;
    double t = 0;
    // A bare number or a "t=" prefix, with spaces allowed after it ("t= 12.5"). rfind(…, 0) == 0
    // is a prefix test.
    if (ReadNumber(text, t) || (text.rfind("t=", 0) == 0 && ReadNumber(Trimmed(text.substr(2)), t))) {
        out.kind = Alignment::Kind::Time;
        out.seconds = t;
        return true;
    }
    const std::size_t at = text.find_first_of("<>");
    // A missing comparison, or one at position 0 with no channel name before it, is refused.
    if (at == std::string::npos || at == 0) {
        error = "cannot align at \"" + text +
                "\": give first, a time (t=12.5) or an event (tps>90, rpm>=6000, map<40)";
        return false;
    }
    out.kind = Alignment::Kind::Event;
    out.channel = Trimmed(text.substr(0, at));
    // Worked case "rpm>=6000": at = 3 and op starts as ">". text[4] is '=', so op becomes ">=" and
    // valueAt = 5, which leaves 6000 as the threshold.
    std::size_t valueAt = at + 1;
    out.op = text.substr(at, 1);
    if (valueAt < text.size() && text[valueAt] == '=') {
        out.op += '=';
        ++valueAt;
    }
    // "map<" or "tps>x" ends here, with the op as it was read.
    if (!ReadNumber(Trimmed(text.substr(valueAt)), out.threshold)) {
        error = "\"" + text + "\": no number after " + out.op;
        return false;
    }
    return true;
}

bool AlignmentTime(const LogColumns& log, const Alignment& a, double& seconds, std::string& error) {
    if (log.size() == 0) {
        error = "log " + std::to_string(ShownLogNumber(log.logNumber)) + " has no valid record";
        return false;
    }
    switch (a.kind) {
        case Alignment::Kind::First:
            // The first record's time, converted from milliseconds to seconds.
            seconds = log.timeMs.front() / 1000.0;
            return true;
        case Alignment::Kind::Time:
            // The time is returned as given and is not checked against the log's span.
            seconds = a.seconds;
            return true;
        case Alignment::Kind::Event:
            break;
    }
    const std::vector<float>* v = log.find(a.channel);
    if (!v) {
        error = "log " + std::to_string(ShownLogNumber(log.logNumber)) + " has no channel \"" + a.channel + "\"";
        return false;
    }
    for (std::size_t i = 0; i < v->size(); ++i) {
        const float x = (*v)[i];
        // Any op other than the first three falls through to "<=". ParseAlignment produces only
        // these four.
        const bool hit = a.op == ">"    ? x > a.threshold
                         : a.op == ">=" ? x >= a.threshold
                         : a.op == "<"  ? x < a.threshold
                                        : x <= a.threshold;
        // NaN already fails every comparison; the finiteness test also keeps an infinity from
        // matching.
        if (std::isfinite(x) && hit) {
            // The channel's index i is read as the record index into timeMs.
            seconds = log.timeMs[i] / 1000.0;
            return true;
        }
    }
    error = "log " + std::to_string(ShownLogNumber(log.logNumber)) + " never has " + a.text();
    return false;
}

}  // namespace dornick::analysis
