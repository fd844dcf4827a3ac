#include <gtest/gtest.h>

#include "device/HexRecord.h"

using namespace dornick;

TEST(HexRecord, ParsesAndRejectsLines) {
    struct Case {
        const char* line;
        bool valid;
        int count, address, type;
        ByteArray data;
    };
    const std::vector<Case> cases = {
        {":0400000001020304F2", true, 4, 0, 0, {1, 2, 3, 4}},
        {":0400000001020304F3", false, 0, 0, 0, {}},  // checksum wrong
        {":00000001FF", true, 0, 0, 1, {}},           // end of file
        {" :00000001FF", false, 0, 0, 0, {}},
        {"00000001FF", false, 0, 0, 0, {}},
        {"", false, 0, 0, 0, {}},
        {":0401020001020304ef", true, 4, 0x0102, 0, {1, 2, 3, 4}},  // lower case
        // Fewer pairs than the count: the checksum pair is taken in as data.
        {":04000000AABB97", true, 4, 0, 0, {0xAA, 0xBB, 0x97}},
        {":020000040001F9", true, 2, 0, 4, {}},       // extended address: no data
        {":0400000001020G04F2", false, 0, 0, 0, {}},  // not a hex digit
        {":0400000001020304F", false, 0, 0, 0, {}},   // a single digit at the end
        {":0000000", false, 0, 0, 0, {}},             // no room for its fields
        {":", false, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int count = -1, address = -1, type = -1;
        ByteArray data{0x99};
        EXPECT_EQ(c.valid, ParseHexRecord(c.line, count, address, type, data));
        if (c.valid) {
            EXPECT_EQ(c.count, count);
            EXPECT_EQ(c.address, address);
            EXPECT_EQ(c.type, type);
        }
        EXPECT_EQ(c.data, data);
    }
}

TEST(HexRecord, ChecksumIsTheSumOfAllPairs) {
    EXPECT_TRUE(HexRecordChecksumOk(":0400000001020304F2"));
    EXPECT_TRUE(HexRecordChecksumOk(":00"));
    EXPECT_FALSE(HexRecordChecksumOk(":01"));
    EXPECT_FALSE(HexRecordChecksumOk(":0"));
    EXPECT_FALSE(HexRecordChecksumOk(":zz"));
}
