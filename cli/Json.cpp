/*
 * Builds JSON values as a tree and prints them as compact text. Each scalar keeps its printed form
 * (for a number) or its raw bytes (for a string) in one text field, while set and push turn a
 * value into an object or array that holds children. dump walks the tree through dumpTo, which
 * appends to one shared string rather than building a string per node. JsonQuote escapes string
 * contents and object keys, letting well-formed UTF-8 through and escaping every other high byte,
 * so the output stays valid JSON.
 */
#include "cli/Json.h"

#include <cmath>
#include <cstdio>

namespace dornick::cli {

namespace {

// The length of the well-formed UTF-8 sequence at `i`, or 0 when there is none.
size_t Utf8Length(const std::string& s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n;
    unsigned cp;
    // Lead bytes 0xC0 and 0xC1 are refused because they can only start overlong two-byte forms;
    // 0xF4 is the last lead byte whose sequences can reach U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text gives 0, so the caller escapes its lead byte
    // alone.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

std::string JsonQuote(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (c >= 0x80) {
            // Only a complete, valid sequence is copied whole, and the loop then skips its
            // continuation bytes; any other byte of 0x80 or above falls through to the escape
            // below.
            if (const size_t n = Utf8Length(text, i)) {
                out.append(text, i, n);
                i += n - 1;
                continue;
            }
        }
        if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            continue;
        }
        out += static_cast<char>(c);
    }
    return out + "\"";
}

Json::Json(double value) {
    // An infinite or NaN value leaves the Json null, because JSON has no literal for such numbers.
    if (!std::isfinite(value)) return;
    char text[32];
    // Ten significant digits: 0.1 prints as 0.1 and 1e20 as 1e+20.
    std::snprintf(text, sizeof text, "%.10g", value);
    kind_ = Kind::Number;
    text_ = text;
}

Json Json::Object() {
    Json j;
    j.kind_ = Kind::Object;
    return j;
}

Json Json::Array() {
    Json j;
    j.kind_ = Kind::Array;
    return j;
}

Json& Json::set(const std::string& key, Json value) {
    // A value of another kind becomes an object, and any text or items it held are no longer
    // printed.
    kind_ = Kind::Object;
    // A repeated key is replaced in place, so it keeps the position where it was first set; the
    // search is linear in the member count.
    for (auto& [k, v] : members_) {
        if (k == key) {
            v = std::move(value);
            return *this;
        }
    }
    members_.emplace_back(key, std::move(value));
    return *this;
}

Json& Json::push(Json value) {
    kind_ = Kind::Array;
    items_.push_back(std::move(value));
    return *this;
}

std::string Json::dump() const {
    std::string out;
    dumpTo(out);
    return out;
}

void Json::dumpTo(std::string& out) const {
    switch (kind_) {
        case Kind::Null:
            out += "null";
            return;
        case Kind::Bool:
            out += bool_ ? "true" : "false";
            return;
        case Kind::Number:
            out += text_;
            return;
        case Kind::String:
            out += JsonQuote(text_);
            return;
        case Kind::Array: {
            out += '[';
            for (size_t i = 0; i < items_.size(); ++i) {
                if (i) out += ',';
                items_[i].dumpTo(out);
            }
            out += ']';
            return;
        }
        case Kind::Object: {
            out += '{';
            for (size_t i = 0; i < members_.size(); ++i) {
                if (i) out += ',';
                out += JsonQuote(members_[i].first) + ':';
                members_[i].second.dumpTo(out);
            }
            out += '}';
            return;
        }
    }
}

}  // namespace dornick::cli
