#pragma once
// One line of a firmware file: an Intel HEX record. Only the colon, the digits and the
// checksum are checked; the byte count does not have to match the line's length.
#include <string>
#include <vector>

namespace dornick {

using ByteArray = std::vector<unsigned char>;

inline constexpr int kHexDataRecord = 0;

// True when every pair after the colon is two hexadecimal digits and their 8-bit sum is 0.
bool HexRecordChecksumOk(const std::string& line);
// Why `line` is not a valid record, in words for the user ("its checksum is wrong"); empty
// when it is one.
std::string HexRecordProblem(const std::string& line);

// True when `line` is a valid record; `data` is emptied first and receives the data bytes of a
// data record (type 0): the pairs from character 9 on, as many as the count says or as the
// line holds.
bool ParseHexRecord(const std::string& line, int& count, int& address, int& type, ByteArray& data);

}  // namespace dornick
