#pragma once
// Report lengths of a HID device, worked out from its report descriptor the way the protocols
// count them: the longest report of each kind in bytes, plus one byte for the report id (also for
// devices whose reports are not numbered).
#include <cstddef>
#include <cstdint>
#include <optional>

namespace dornick {

struct HidReportLengths {
    // 0 when the device has no report of that kind.
    uint16_t input = 0;
    uint16_t output = 0;
    // True when the descriptor declares report ids: the device then sends the id itself.
    bool numbered = false;
};

// Parses a report descriptor as read from the device. Empty when it is malformed (a truncated
// item, a report id of 0 or above 255, an unbalanced push/pop, a report too long to count).
std::optional<HidReportLengths> ParseHidReportDescriptor(const uint8_t* data, size_t length);

}  // namespace dornick
