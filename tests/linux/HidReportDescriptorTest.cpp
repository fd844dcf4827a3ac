#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/devices/linux/HidReportDescriptor.h"

namespace dornick {
namespace {

using Bytes = std::vector<uint8_t>;

// Vendor page, one application collection, 64 bytes in and 64 bytes out, no report ids: the
// usual layout of a vendor-defined USB HID device.
const Bytes kVendor64 = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00,
                         0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x09, 0x01,
                         0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Case {
    const char* name;
    Bytes descriptor;
    // Empty when the descriptor must be refused.
    std::optional<HidReportLengths> expected;
};

HidReportLengths lengths(uint16_t in, uint16_t out, bool numbered) {
    HidReportLengths l;
    l.input = in;
    l.output = out;
    l.numbered = numbered;
    return l;
}

class HidReportDescriptorTest : public ::testing::TestWithParam<Case> {};

TEST_P(HidReportDescriptorTest, ReportLengths) {
    const Case& c = GetParam();
    const auto got = ParseHidReportDescriptor(c.descriptor.data(), c.descriptor.size());
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) return;
    EXPECT_EQ(got->input, c.expected->input);
    EXPECT_EQ(got->output, c.expected->output);
    EXPECT_EQ(got->numbered, c.expected->numbered);
}

const Case kCases[] = {
    {"Vendor64InOut", kVendor64, lengths(65, 65, false)},
    // Report 1: 8 bytes in, 4 out; report 2: 32 bytes in. The longest counts, and the id
    // byte once.
    {"NumberedLargestWins",
     {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08,        //
      0x85, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x04, 0x91, 0x02,  //
      0x85, 0x02, 0x95, 0x20, 0x81, 0x02, 0xC0},
     lengths(33, 5, true)},
    // Bits that do not fill a byte are rounded up: 3 buttons and 3 bits of padding.
    {"BitsRoundedUp",
     {0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0x95, 0x03, 0x81,
      0x03},
     lengths(2, 0, false)},
    // Feature reports are not read or written through the report paths.
    {"FeatureNotCounted", concat({kVendor64, {0x75, 0x08, 0x96, 0x00, 0x01, 0xB1, 0x02}}),
     lengths(65, 65, false)},
    // Push keeps size and count; pop brings them back for the output item.
    {"PushPopRestoresGlobals",
     {0x75, 0x08, 0x95, 0x10, 0xA4, 0x95, 0x02, 0x81, 0x02, 0xB4, 0x91, 0x02},
     lengths(3, 17, false)},
    {"LongItemSkipped", concat({{0xFE, 0x03, 0x10, 0x81, 0x02, 0x91}, kVendor64}),
     lengths(65, 65, false)},
    // The longest length the 16-bit fields can hold, and one bit more.
    {"LongestReport", {0x75, 0x08, 0x96, 0xFE, 0xFF, 0x81, 0x02}, lengths(65535, 0, false)},
    {"ReportTooLong",
     {0x75, 0x08, 0x96, 0xFE, 0xFF, 0x81, 0x02, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02},
     std::nullopt},
    // Largest 32-bit size times largest 32-bit count: refused, not wrapped around.
    {"HugeSizeAndCount",
     {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02},
     std::nullopt},
    {"HugeCountAccumulated",
     {0x75, 0x08, 0x96, 0x00, 0x80, 0x81, 0x02, 0x81, 0x02, 0x81, 0x02},
     std::nullopt},
    {"Empty", {}, std::nullopt},
    {"TruncatedShortItem", Bytes(kVendor64.begin(), kVendor64.begin() + 10), std::nullopt},
    {"TruncatedFourByteItem", {0x75, 0x08, 0x97, 0x40, 0x00}, std::nullopt},
    {"TruncatedLongItem", {0xFE, 0x10, 0x00, 0x01, 0x02}, std::nullopt},
    {"LongItemHeaderCut", {0xFE, 0x10}, std::nullopt},
    {"ReportIdZero", {0x85, 0x00, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}, std::nullopt},
    {"ReportIdAbove255", {0x86, 0x00, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}, std::nullopt},
    {"PopWithoutPush", {0xB4}, std::nullopt},
    {"PushTooDeep", {0xA4, 0xA4, 0xA4, 0xA4, 0xA4}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Descriptors, HidReportDescriptorTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HidReportDescriptor, NoReportsMeansLengthsZero) {
    const Bytes collectionOnly = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xC0};
    const auto got = ParseHidReportDescriptor(collectionOnly.data(), collectionOnly.size());
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->input, 0);
    EXPECT_EQ(got->output, 0);
}

}  // namespace
}  // namespace dornick
