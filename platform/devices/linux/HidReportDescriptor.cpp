/*
 * Walks a HID report descriptor item by item, keeping the current report size, count and id, and
 * adds size times count bits to a total per kind and report id at each Input or Output main item.
 * Push and pop save and restore that state on a fixed four-deep stack. At the end each kind's
 * longest total becomes a byte length plus one id byte.
 */
#include "platform/devices/linux/HidReportDescriptor.h"

#include <algorithm>
#include <array>

namespace dornick {

namespace {

// Item types and tags of the short item format.
constexpr uint8_t kTypeMain = 0;
constexpr uint8_t kTypeGlobal = 1;
constexpr uint8_t kMainInput = 0x8;
constexpr uint8_t kMainOutput = 0x9;
constexpr uint8_t kGlobalReportSize = 0x7;
constexpr uint8_t kGlobalReportId = 0x8;
constexpr uint8_t kGlobalReportCount = 0x9;
constexpr uint8_t kGlobalPush = 0xA;
constexpr uint8_t kGlobalPop = 0xB;
constexpr uint8_t kLongItemPrefix = 0xFE;

// The kernel keeps at most this many pushed global states; a descriptor it accepted never
// goes deeper.
constexpr size_t kGlobalStackDepth = 4;
// The longest report whose length, id byte included, still fits the 16-bit length fields.
constexpr uint64_t kMaxReportBits = (UINT16_MAX - 1) * 8ull;

struct GlobalState {
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

enum Kind { kInput = 0, kOutput = 1 };

uint16_t lengthOf(const std::array<uint64_t, 256>& bits, bool used) {
    if (!used) return 0;
    uint64_t longest = *std::max_element(bits.begin(), bits.end());
    // Rounds up to whole bytes and adds the id byte: a longest report of 20 bits gives (20+7)/8 =
    // 3, plus 1 = 4. A kind whose items all had zero bits still gets 1.
    return static_cast<uint16_t>((longest + 7) / 8 + 1);
}

}  // namespace

std::optional<HidReportLengths> ParseHidReportDescriptor(const uint8_t* data, size_t length) {
    if (data == nullptr || length == 0) return std::nullopt;

    GlobalState global;
    std::array<GlobalState, kGlobalStackDepth> stack{};
    size_t depth = 0;
    bool numbered = false;
    // Bits of each report, by kind and report id (0 for unnumbered reports).
    std::array<std::array<uint64_t, 256>, 2> bits{};
    // Tells a kind with no items apart from one whose items added zero bits.
    std::array<bool, 2> used{};

    size_t pos = 0;
    while (pos < length) {
        const uint8_t prefix = data[pos];
        if (prefix == kLongItemPrefix) {
            // Long items carry no report layout; skip them whole.
            if (length - pos < 3) return std::nullopt;
            // A long item is the prefix, a data size byte, a tag byte, then that many data bytes.
            const size_t size = data[pos + 1];
            if (length - pos - 3 < size) return std::nullopt;
            pos += 3 + size;
            continue;
        }
        static constexpr size_t kDataSizes[4] = {0, 1, 2, 4};
        // The low two bits code the data size, 3 meaning four bytes; bits 2 and 3 give the type,
        // the top four the tag.
        const size_t size = kDataSizes[prefix & 0x3];
        const uint8_t type = (prefix >> 2) & 0x3;
        const uint8_t tag = prefix >> 4;
        // pos < length here, so length - pos - 1 cannot wrap.
        if (length - pos - 1 < size) return std::nullopt;
        uint32_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value |= static_cast<uint32_t>(data[pos + 1 + i]) << (8 * i);
        pos += 1 + size;

        if (type == kTypeGlobal) {
            switch (tag) {
                case kGlobalReportSize:
                    global.reportSize = value;
                    break;
                case kGlobalReportCount:
                    global.reportCount = value;
                    break;
                case kGlobalReportId:
                    // The id indexes a 256-entry table whose entry 0 collects items seen before
                    // any Report ID.
                    if (value == 0 || value > 255) return std::nullopt;
                    global.reportId = value;
                    numbered = true;
                    break;
                case kGlobalPush:
                    // A push beyond four levels or a pop on an empty stack fails the whole parse.
                    if (depth == kGlobalStackDepth) return std::nullopt;
                    stack[depth++] = global;
                    break;
                case kGlobalPop:
                    if (depth == 0) return std::nullopt;
                    global = stack[--depth];
                    break;
                // Other global items are decoded for their size only.
                default:
                    break;
            }
        } else if (type == kTypeMain && (tag == kMainInput || tag == kMainOutput)) {
            const int kind = tag == kMainInput ? kInput : kOutput;
            // Both factors are below 2^32, so their product fits 64 bits.
            const uint64_t itemBits = static_cast<uint64_t>(global.reportSize) * global.reportCount;
            uint64_t& reportBits = bits[kind][global.reportId];
            // Compares against the room left instead of adding first, so the check cannot overflow
            // and a total never exceeds kMaxReportBits.
            if (itemBits > kMaxReportBits - reportBits) return std::nullopt;
            reportBits += itemBits;
            used[kind] = true;
        }
    }

    HidReportLengths lengths;
    lengths.input = lengthOf(bits[kInput], used[kInput]);
    lengths.output = lengthOf(bits[kOutput], used[kOutput]);
    lengths.numbered = numbered;
    return lengths;
}

}  // namespace dornick
