#include "device/HexRecord.h"

namespace dornick {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The byte at character `p` and `p + 1`, or -1 when either is not a hexadecimal digit.
int HexByte(const std::string& line, size_t p) {
    const int high = HexDigit(line[p]);
    const int low = HexDigit(line[p + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The colon, count, address, type and checksum: the least a record can be.
constexpr size_t kMinRecordLength = 11;

}  // namespace

bool HexRecordChecksumOk(const std::string& line) {
    // A trailing single digit has no sound value: the line is invalid.
    if (line.empty() || (line.size() - 1) % 2 != 0) return false;
    unsigned sum = 0;
    for (size_t p = 1; p < line.size(); p += 2) {
        const int b = HexByte(line, p);
        if (b < 0) return false;
        sum += static_cast<unsigned>(b);
    }
    return (sum & 0xFF) == 0;
}

std::string HexRecordProblem(const std::string& line) {
    if (line.empty()) return "it is empty";
    if (line[0] != ':') return "it does not start with a colon";
    if (line.size() < kMinRecordLength) return "it is too short for a record";
    if ((line.size() - 1) % 2 != 0) return "it has an odd number of digits";
    for (size_t p = 1; p < line.size(); ++p)
        if (HexDigit(line[p]) < 0) return "it holds a character that is not a hexadecimal digit";
    if (!HexRecordChecksumOk(line)) return "its checksum is wrong";
    return {};
}

bool ParseHexRecord(const std::string& line, int& count, int& address, int& type, ByteArray& data) {
    data.clear();
    if (line.empty() || line[0] != ':') return false;
    // Fields that the line does not hold cannot be read.
    if (line.size() < kMinRecordLength) return false;
    if (!HexRecordChecksumOk(line)) return false;
    count = HexByte(line, 1);
    address = HexByte(line, 3) * 256 + HexByte(line, 5);
    type = HexByte(line, 7);
    if (type == kHexDataRecord) {
        // A line shorter than its count gives what it holds, the checksum pair included.
        for (size_t i = 0, p = 9; i < static_cast<size_t>(count) && p + 1 < line.size();
             ++i, p += 2)
            data.push_back(static_cast<unsigned char>(HexByte(line, p)));
    }
    return true;
}

}  // namespace dornick
