// A call into the library prints its numbers in the "C" locale, whatever locale the application
// set from a German desktop, and leaves the caller's locale as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/ui/qt/QtUiBackend.h"
#include "support/GermanLocale.h"

using namespace dornick;

namespace {
std::string OneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%1.1f", value);
    return text;
}
}  // namespace

TEST(QtLocale, ACallPrintsNumbersWithAPointAndGivesTheLocaleBack) {
    test::GermanLocale german;
    if (!german.active()) GTEST_SKIP() << "no locale with a decimal comma can be had";
    ASSERT_EQ("44,3", OneDecimal(44.3));
    ui::QtUiBackend backend;
    backend.beginCall();
    EXPECT_EQ("44.3", OneDecimal(44.3));
    backend.beginCall();  // a call within the call
    backend.endCall();
    EXPECT_EQ("44.3", OneDecimal(44.3));
    backend.endCall();
    EXPECT_EQ("44,3", OneDecimal(44.3));
}
