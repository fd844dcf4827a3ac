#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace dornick {

// How a deferred text is to be written from what it was decoded from; kReady
// means the string already holds the text.
enum class TextForm : uint8_t {
    kReady,
    kInteger,          // "%lld" of the field
    kFixed1,           // "%1.1f" of the single-precision value
    kFixed2,           // "%1.2f"
    kFixed3,           // "%1.3f"
    kEcuType,          // the catalogue text of the type code
    kFirmwareVersion,  // "ECU Firmware Version: " and the version bytes
};

// What a text waiting to be written is kept as: a single-precision value, an
// integer field or the bytes it names, as 32 bits.
struct DeferredText {
    uint32_t bits = 0;
    TextForm form = TextForm::kReady;

    static DeferredText Fixed(float value, int decimals) {  // decimals 1-3
        return {std::bit_cast<uint32_t>(value),
                static_cast<TextForm>(static_cast<int>(TextForm::kInteger) + decimals)};
    }
    static DeferredText Integer(int32_t value) {
        return {static_cast<uint32_t>(value), TextForm::kInteger};
    }
    static DeferredText EcuType(uint8_t code) { return {code, TextForm::kEcuType}; }
    static DeferredText FirmwareVersion(uint8_t major, uint8_t minor) {
        return {uint32_t{major} << 8 | minor, TextForm::kFirmwareVersion};
    }
    // Writes the text over `text`, reusing its storage.
    void writeTo(std::string& text) const;
};

// One text that a decode may leave unwritten, in the form it was decoded from;
// it is written the first time it is read. Most decoded samples are never
// shown, so most texts are never written. Reading may write the cache: one
// sample must not be read from two threads at once.
class LazyText {
public:
    LazyText() = default;
    explicit LazyText(std::string text) : text_(std::move(text)) {}

    const std::string& str() const {
        if (deferred_.form != TextForm::kReady) settle();
        return text_;
    }
    operator const std::string&() const { return str(); }  // NOLINT: reads as a string
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }

    // Writing a text replaces a pending one.
    LazyText& operator=(const char* text) { return assign(text); }
    LazyText& operator=(std::string_view text) { return assign(text.data(), text.size()); }
    LazyText& operator=(const std::string& text) { return assign(text); }
    LazyText& operator=(std::string&& text) { return assign(std::move(text)); }
    template <class... Args>
    LazyText& assign(Args&&... args) {
        text_.assign(std::forward<Args>(args)...);
        deferred_.form = TextForm::kReady;
        return *this;
    }

    // Leaves the text to be written from `deferred` when first read.
    void defer(DeferredText deferred) { deferred_ = deferred; }
    bool pending() const { return deferred_.form != TextForm::kReady; }

    friend bool operator==(const LazyText& a, const LazyText& b) { return a.str() == b.str(); }
    friend bool operator==(const LazyText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const LazyText& a, const char* b) { return a.str() == b; }
    friend bool operator==(const LazyText& a, const std::string& b) { return a.str() == b; }

private:
    void settle() const;

    mutable std::string text_;
    mutable DeferredText deferred_;
};

std::ostream& operator<<(std::ostream& out, const LazyText& text);

}  // namespace dornick
