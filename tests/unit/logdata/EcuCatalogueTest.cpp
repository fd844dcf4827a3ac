/*
 * Checks that the ECU type catalogue gives each code its display text and capability flags,
 * through both the string form and the caller-buffer form of EcuTypeText and through
 * LookupEcuCapabilities. Codes with no entry must give "ECU Type: Unavailable" and no
 * capabilities. A parameterised test checks one table row per code. Further tests check that the
 * table covers every code below kEcuTypeCount, that the second-injector flag holds across all 256
 * byte values, that the CDI rows carry nothing, and that small buffers are cut.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "logdata/EcuCatalogue.h"

namespace dornick {
namespace {

// One expected catalogue row: the code, its exact text and all five capability flags, in the order
// named beside caps.
struct CatalogueCase {
    unsigned code;
    const char* text;
    EcuCapabilities caps;  // pw1, pw2, isc, speed limiter, cooling fan
};

class EcuCatalogueTest : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(EcuCatalogueTest, TextAndCapabilities) {
    const CatalogueCase& c = GetParam();
    EXPECT_EQ(EcuTypeText(c.code), c.text);
    char buf[100];  // the fixed buffer callers fill: every text fits
    EcuTypeText(c.code, buf, sizeof buf);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(LookupEcuCapabilities(c.code), c.caps);
}

// One-letter shorthands that keep the flag columns of the table aligned.
constexpr bool T = true, F = false;

// One row per code, then codes without an entry.
// clang-format off
const CatalogueCase kCatalogueCases[] = {
    {0,  "ECU Type: 2005-2007 Suzuki King Quad 700",                     {T, F, T, F, F}},
    {1,  "ECU Type: 2006-2009 Arctic Cat 700 EFI",                       {T, F, T, F, F}},
    {2,  "ECU Type: 2008-2013 Suzuki King Quad 750",                     {T, F, T, F, F}},
    {3,  "ECU Type: 2006-2010 Suzuki King Quad 450",                     {T, F, F, T, F}},
    {4,  "ECU Type: 2008-2011 Kawasaki Brute Force 750 EFI",             {T, T, T, F, F}},
    {5,  "ECU Type: 2009 Kawasaki Teryx 750 EFI",                        {T, T, T, F, F}},
    {6,  "ECU Type: 2007-2008 Yamaha Grizzly 700",                       {T, F, F, T, T}},
    {7,  "ECU Type: 2009-2011 Yamaha Grizzly 700",                       {T, F, T, T, T}},
    {8,  "ECU Type: 2008-2011 Yamaha Rhino 700",                         {T, F, T, T, T}},
    {9,  "ECU Type: 2009-2011 Yamaha Grizzly 550",                       {T, F, T, T, T}},
    {10, "CDI Type: 2008 Kawasaki Teryx 750",                            {F, F, F, F, F}},
    {11, "CDI Type: 2002 Kawasaki Prairie 650, 2004+ V-Force 700",       {F, F, F, F, F}},
    {12, "CDI Type: 2003+ Kawasaki Prairie 650/700, Brute Force 650SRA", {F, F, F, F, F}},
    {13, "CDI Type: 2005+ Kawasaki Brute Force 650i/750i",               {F, F, F, F, F}},
    {14, "CDI Type: 2007 Yamaha Rhino 700",                              {F, F, F, F, F}},
    {15, "CDI Type: 2002-2007 Yamaha Grizzly 660, 2004-2006 Rhino 660",  {F, F, F, F, F}},
    {16, "ECU Type: 2014-2018 Suzuki King Quad 750",                     {T, F, T, T, T}},
    {17, "ECU Type: 2019+ Suzuki King Quad 750",                         {T, F, T, T, T}},
    {18,   "ECU Type: Unavailable", {F, F, F, F, F}},
    {0x63, "ECU Type: Unavailable", {F, F, F, F, F}},  // the console's "not yet known"
    {255,  "ECU Type: Unavailable", {F, F, F, F, F}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(EveryCode, EcuCatalogueTest, ::testing::ValuesIn(kCatalogueCases),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

// Counts the rows for each code below kEcuTypeCount, so a missing row shows as 0 and a duplicate
// as 2. Rows for codes at or above the count, the unavailable ones, are not counted.
TEST(EcuCatalogue, TableHasOneRowForEveryCode) {
    int rows[kEcuTypeCount] = {};
    for (const CatalogueCase& c : kCatalogueCases)
        if (c.code < kEcuTypeCount) ++rows[c.code];
    for (unsigned code = 0; code < kEcuTypeCount; ++code) EXPECT_EQ(rows[code], 1) << code;
}

// Runs over every byte value, including codes with no entry, so an unknown code that claimed pw2
// would fail here.
TEST(EcuCatalogue, OnlyCodesFourAndFiveTuneTheSecondInjector) {
    for (unsigned code = 0; code < 256; ++code)
        EXPECT_EQ(LookupEcuCapabilities(code).pw2TuneAvailable, code == 4 || code == 5) << code;
}

// rfind with start position 0 only matches at the front, so a result of 0 means the text begins
// with "CDI Type: ".
TEST(EcuCatalogue, IgnitionUnitsHaveNoCapabilities) {
    for (unsigned code = 10; code <= 15; ++code) {
        EXPECT_EQ(LookupEcuCapabilities(code), EcuCapabilities{}) << code;
        EXPECT_EQ(EcuTypeText(code).rfind("CDI Type: ", 0), 0u) << code;
    }
}

// Code 12 has the longest text, 60 characters, which still fits in 100 bytes. A 9-byte buffer
// receives 8 characters plus the terminator, "CDI Type". The 'x' fill makes sure that terminator
// is written by EcuTypeText rather than left over in the buffer.
TEST(EcuCatalogue, BufferFormFitsEveryTextAndCutsToSmallBuffers) {
    char buf[100];
    EcuTypeText(12, buf, sizeof buf);
    EXPECT_EQ(std::strlen(buf), 60u);
    EXPECT_STREQ(buf, "CDI Type: 2003+ Kawasaki Prairie 650/700, Brute Force 650SRA");
    char small[9];
    std::memset(small, 'x', sizeof small);
    EcuTypeText(12, small, sizeof small);
    EXPECT_STREQ(small, "CDI Type");
}

}  // namespace
}  // namespace dornick
