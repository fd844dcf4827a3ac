#pragma once
// The JSON the command line prints for scripts: objects keep their members in the order they
// were set, so that the output reads the same every time.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dornick::cli {

class Json {
public:
    Json() = default;  // null
    Json(std::nullptr_t) {}
    Json(bool value) : kind_(Kind::Bool), bool_(value) {}
    Json(int value) : Json(static_cast<int64_t>(value)) {}
    Json(unsigned value) : Json(static_cast<int64_t>(value)) {}
    Json(int64_t value) : kind_(Kind::Number), text_(std::to_string(value)) {}
    // A number that is not finite is null.
    Json(double value);
    Json(const char* value) : kind_(Kind::String), text_(value) {}
    Json(std::string value) : kind_(Kind::String), text_(std::move(value)) {}

    static Json Object();
    static Json Array();

    // Sets (or replaces) a member of an object.
    Json& set(const std::string& key, Json value);
    // Appends to an array.
    Json& push(Json value);
    bool isNull() const { return kind_ == Kind::Null; }

    std::string dump() const;

private:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    void dumpTo(std::string& out) const;

    Kind kind_ = Kind::Null;
    bool bool_ = false;
    std::string text_;
    std::vector<std::pair<std::string, Json>> members_;
    std::vector<Json> items_;
};

// `text` as a JSON string. Bytes that are not UTF-8 are written as \u00XX (read as Latin-1),
// so that the output always parses.
std::string JsonQuote(const std::string& text);

}  // namespace dornick::cli
