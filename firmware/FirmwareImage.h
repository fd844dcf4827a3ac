#pragma once
// Firmware files: Intel HEX text whose data bytes are stored scrambled. Loading reads the
// file line by line and appends every data record's bytes, descrambled, to the image in file
// order; record addresses place nothing, they only set the key phase.
#include <cstdint>
#include <string>
#include <vector>

namespace dornick {

using ByteArray = std::vector<unsigned char>;

// The descrambling key: data byte i of a record at address A is XORed with
// kFirmwareKey[(A + i) mod 4].
inline constexpr unsigned char kFirmwareKey[4] = {'R', 'Q', 'F', '7'};
// Appended after a record of odd length where records are made even.
inline constexpr unsigned char kFirmwareFill = 0xFF;

// The record's data bytes with the key applied (the same operation scrambles and descrambles).
ByteArray ApplyFirmwareKey(int address, const ByteArray& data);

enum class FirmwareFileStatus { Ok, CannotOpen, CannotRead, Invalid };

// Where an invalid file went wrong: its first bad line (from 1) and why.
struct FirmwareFileProblem {
    int line = 0;
    std::string reason;
};

// "/path/ecu.dud, line 12: its checksum is wrong." for the detail line of a box.
std::string FirmwareProblemText(const std::string& path, const FirmwareFileProblem& problem);

// Reads the firmware file at `path` into `image` (emptied first). For an invalid file,
// `problem` (when given) says where and why.
FirmwareFileStatus ReadFirmwareFile(const std::string& path, bool makeOddRecordsEven,
                                    ByteArray& image, FirmwareFileProblem* problem = nullptr);
// The same for the file's text: lines end at "\n", a "\r" before it is dropped.
FirmwareFileStatus ReadFirmwareText(const std::string& text, bool makeOddRecordsEven,
                                    ByteArray& image, FirmwareFileProblem* problem = nullptr);

}  // namespace dornick
