/*
 * Tests how firmware hex text is read into a byte image. Each data record's bytes are XORed with a
 * four-byte key whose phase follows the record address. Records are appended in file order
 * whatever their address, and an odd-length record gets an 0xFF fill byte when `even` is set. One
 * invalid line rejects the whole file and reports its line and reason, and text from
 * WriteFirmwareText loads back to the image it was written from.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareWriter.h"

using namespace dornick;

namespace {
ByteArray Load(const std::string& text, bool even = true) {
    // Seeded with a stray byte, so each expected image also shows the reader replaces what the
    // output held.
    ByteArray image{0x99};
    EXPECT_EQ(FirmwareFileStatus::Ok, ReadFirmwareText(text, even, image));
    return image;
}
}  // namespace

TEST(FirmwareImage, KeyPhaseFollowsTheRecordAddress) {
    // At 0x0102 the first byte takes key byte 2 ('F'), then 3 ('7'), then 0 ('R').
    const ByteArray plain = ApplyFirmwareKey(0x0102, {0x00, 0x00, 0x00, 0x00});
    // XORing zeros yields the key bytes themselves; 0x0102 % 4 is 2, so the phase runs 2, 3, 0, 1.
    EXPECT_EQ((ByteArray{'F', '7', 'R', 'Q'}), plain);
    const ByteArray scrambled = {0x10 ^ 'F', 0x20 ^ '7', 0x30 ^ 'R'};
    // The fourth byte is the 0xFF fill for the odd record, and it is not keyed.
    EXPECT_EQ((ByteArray{0x10, 0x20, 0x30, 0xFF}),
              Load(HexRecordLine(0x0102, 0, scrambled) + "\r\n"));
}

TEST(FirmwareImage, RecordsAppendInFileOrder) {
    struct Case {
        const char* name;
        std::string text;
        bool even;
        ByteArray image;
    };
    const ByteArray key0 = {'R', 'Q', 'F', '7'};
    // Keyed from phase 0, so the plain bytes are 1 to 4; 0x0010 % 4 is also 0, so `three` gives 5,
    // 6, 7.
    const std::string four = HexRecordLine(0x0000, 0, {'R' ^ 1, 'Q' ^ 2, 'F' ^ 3, '7' ^ 4});
    const std::string three = HexRecordLine(0x0010, 0, {'R' ^ 5, 'Q' ^ 6, 'F' ^ 7});
    // Type 1 and type 4 records carry no image bytes.
    const std::string end = HexRecordLine(0, 1, {});
    const std::string ext = HexRecordLine(0, 4, {0x00, 0x01});
    const std::vector<Case> cases = {
        {"odd record made even", three + "\r\n", true, {5, 6, 7, 0xFF}},
        {"odd record kept", three + "\r\n", false, {5, 6, 7}},
        {"even record", four + "\r\n", true, {1, 2, 3, 4}},
        {"addresses place nothing",
         three + "\r\n" + four + "\r\n",
         true,
         {5, 6, 7, 0xFF, 1, 2, 3, 4}},
        {"repeated address adds again", four + "\n" + four + "\n", true, {1, 2, 3, 4, 1, 2, 3, 4}},
        {"other types add nothing",
         ext + "\r\n" + four + "\r\n" + end + "\r\n",
         true,
         {1, 2, 3, 4}},
        {"last line without line end", four, true, {1, 2, 3, 4}},
        {"no data records", end + "\r\n", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.image, Load(c.text, c.even));
    }
}

// The whole file is refused, and the user is told which line and why.
TEST(FirmwareImage, AnInvalidLineRejectsTheFileAndSaysWhereAndWhy) {
    const std::string good = HexRecordLine(0, 0, {1, 2}) + "\r\n";
    struct Case {
        std::string text;
        int line;
        const char* reason;
    };
    // Earlier good lines count toward the reported line, so a bad second line reports 2.
    const std::vector<Case> cases = {
        {good + ":0400000001020304F3\r\n" + good, 2, "its checksum is wrong"},
        {good + "\r\n" + good, 2, "it is empty"},
        {good + good + "junk\r\n", 3, "it does not start with a colon"},
        {":0400\r\n", 1, "it is too short for a record"},
        {":0400000001020304F\r\n", 1, "it has an odd number of digits"},
        {":04000000010203G4F2\r\n", 1, "it holds a character that is not a hexadecimal digit"},
        {good + ":00000001F", 2, "it is too short for a record"},  // no line end at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        ByteArray image;
        FirmwareFileProblem problem;
        EXPECT_EQ(FirmwareFileStatus::Invalid, ReadFirmwareText(c.text, true, image, &problem));
        // Valid lines read before the bad one leave nothing behind.
        EXPECT_TRUE(image.empty());
        EXPECT_EQ(c.line, problem.line);
        EXPECT_EQ(c.reason, problem.reason);
    }
}

TEST(FirmwareImage, WrittenFilesLoadBackExactly) {
    struct Case {
        size_t size;
        int perRecord;
        bool odd;
    };
    for (const Case& c :
         {Case{600, 16, false}, Case{600, 32, true}, Case{65536, 16, true}, Case{65536, 32, false},
          Case{70000, 32, true}, Case{600, 15, false}, Case{65536, 15, true}}) {
        SCOPED_TRACE(c.size);
        const ByteArray image = BelievableFirmwareImage(c.size, 7);
        const std::string text = WriteFirmwareText(image, {c.perRecord, c.odd});
        EXPECT_EQ(image, Load(text));
        // Every line ends in CR LF, the last one is the end record.
        EXPECT_EQ(":00000001FF\r\n", text.substr(text.size() - 13));
        // Records of one byte less than the (even) count carry no fill byte.
        char oddCount[8];
        // Rounds the count down to even and subtracts one: 15 gives 14 - 1 = 13, so the text
        // searched for is "\r\n:0D".
        std::snprintf(oddCount, sizeof oddCount, "\r\n:%02X", (c.perRecord & ~1) - 1);
        EXPECT_EQ(c.odd, text.find(oddCount) != std::string::npos);
    }
    // The checksum is the two's complement of the byte sum: 04+01+02+03+04 = 0x0E, so it is 0xF2.
    EXPECT_EQ(":0400000001020304F2", HexRecordLine(0, 0, {1, 2, 3, 4}));
}
