/*
 * Writes the deferred texts of LazyText. settle has the DeferredText write itself into the cached
 * string, then marks it ready so later reads return the cache untouched. writeTo picks the writer
 * by form: integers and fixed values go to the FixedFormat writers, ECU types to the catalogue,
 * and firmware versions to a local hex writer.
 */
#include "logdata/LazyText.h"

#include <cstring>
#include <ostream>

#include "logdata/EcuCatalogue.h"
#include "logdata/FixedFormat.h"

namespace dornick {
namespace {

// "ECU Firmware Version: " then major.minor or major.minor+sub in lower-case hex.
void AssignFirmwareVersion(std::string& text, uint8_t major, uint8_t minor) {
    static constexpr char kPrefix[] = "ECU Firmware Version: ";
    static constexpr char kHex[] = "0123456789abcdef";
    char buf[sizeof kPrefix + 6];
    std::memcpy(buf, kPrefix, sizeof kPrefix - 1);
    char* p = buf + sizeof kPrefix - 1;
    if (major >= 0x10) *p++ = kHex[major >> 4];
    *p++ = kHex[major & 0x0F];
    *p++ = '.';
    *p++ = kHex[minor >> 4];
    // A zero low nibble of minor is dropped: major 0x01 with minor 0x20 gives "1.2", minor 0x25
    // gives "1.25", and major 0x1A gives "1a".
    if ((minor & 0x0F) != 0) *p++ = kHex[minor & 0x0F];
    text.assign(buf, static_cast<std::size_t>(p - buf));
}

// Copied into the kept string; the owning form only for a text too long for the buffer.
void AssignEcuType(std::string& text, unsigned code) {
    char buf[128];
    EcuTypeText(code, buf, sizeof buf);
    const std::size_t length = std::strlen(buf);
    // A text that fills the buffer to its last byte may have been cut, so the unbounded string
    // form is taken instead.
    if (length + 1 < sizeof buf)
        text.assign(buf, length);
    else
        text = EcuTypeText(code);
}

}  // namespace

void DeferredText::writeTo(std::string& text) const {
    switch (form) {
        case TextForm::kReady:
            return;
        case TextForm::kInteger:
            AssignInteger(text, static_cast<int32_t>(bits));
            return;
        case TextForm::kFixed1:
        case TextForm::kFixed2:
        case TextForm::kFixed3:
            // The decimal count is the form's distance from kInteger (kFixed1 gives 1), undoing
            // how DeferredText::Fixed built the form.
            AssignFixed(text, std::bit_cast<float>(bits),
                        static_cast<int>(form) - static_cast<int>(TextForm::kInteger));
            return;
        case TextForm::kEcuType:
            AssignEcuType(text, bits);
            return;
        case TextForm::kFirmwareVersion:
            AssignFirmwareVersion(text, static_cast<uint8_t>(bits >> 8),
                                  static_cast<uint8_t>(bits));
            return;
    }
}

void LazyText::settle() const {
    deferred_.writeTo(text_);
    deferred_.form = TextForm::kReady;
}

std::ostream& operator<<(std::ostream& out, const LazyText& text) {
    return out << text.str();
}

}  // namespace dornick
