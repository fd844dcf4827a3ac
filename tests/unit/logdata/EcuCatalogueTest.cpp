#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "logdata/EcuCatalogue.h"

namespace dornick {
namespace {

struct CatalogueCase {
    unsigned code;
    const char* text;
    EcuCapabilities caps;  // pw1, pw2, isc, speed limiter, cooling fan
};

class EcuCatalogueTest : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(EcuCatalogueTest, TextAndCapabilities) {
    const CatalogueCase& c = GetParam();
    EXPECT_EQ(EcuTypeText(c.code), c.text);
    EXPECT_EQ(LookupEcuCapabilities(c.code), c.caps);
}

INSTANTIATE_TEST_SUITE_P(
    KnownAnswers, EcuCatalogueTest,
    ::testing::Values(
        CatalogueCase{17, "ECU Type: 2019+ Suzuki King Quad 750", {true, false, true, true, true}},
        CatalogueCase{18, "ECU Type: Unavailable", {}},
        CatalogueCase{0x63, "ECU Type: Unavailable", {}},
        CatalogueCase{12, "CDI Type: 2003+ Kawasaki Prairie 650/700, Brute Force 650SRA", {}},
        CatalogueCase{4,
                      "ECU Type: 2008-2011 Kawasaki Brute Force 750 EFI",
                      {true, true, true, false, false}},
        CatalogueCase{5, "ECU Type: 2009 Kawasaki Teryx 750 EFI", {true, true, true, false, false}},
        CatalogueCase{
            3, "ECU Type: 2006-2010 Suzuki King Quad 450", {true, false, false, true, false}},
        CatalogueCase{
            6, "ECU Type: 2007-2008 Yamaha Grizzly 700", {true, false, false, true, true}},
        CatalogueCase{
            0, "ECU Type: 2005-2007 Suzuki King Quad 700", {true, false, true, false, false}},
        CatalogueCase{
            16, "ECU Type: 2014-2018 Suzuki King Quad 750", {true, false, true, true, true}}));

TEST(EcuCatalogue, OnlyCodesFourAndFiveTuneTheSecondInjector) {
    for (unsigned code = 0; code < 256; ++code)
        EXPECT_EQ(LookupEcuCapabilities(code).pw2TuneAvailable, code == 4 || code == 5) << code;
}

TEST(EcuCatalogue, IgnitionUnitsHaveNoCapabilities) {
    for (unsigned code = 10; code <= 15; ++code) {
        EXPECT_EQ(LookupEcuCapabilities(code), EcuCapabilities{}) << code;
        EXPECT_EQ(EcuTypeText(code).rfind("CDI Type: ", 0), 0u) << code;
    }
}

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
