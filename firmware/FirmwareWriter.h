#pragma once
// Makes firmware files: an image written as Intel HEX records with scrambled data bytes, CR LF
// line ends and an end record. Used by the firmware file tool, the tests and the demo.
#include <cstdint>
#include <string>

#include "firmware/FirmwareImage.h"

namespace dornick {

struct FirmwareFileOptions {
    // Data bytes per record: 16 or 32 in usual files; an odd count is taken one lower.
    int bytesPerRecord = 16;
    // Where the image holds a fill byte (0xFF) at the end of an even-sized record, leave it out
    // and write an odd-length record: loading with odd records made even restores it.
    bool oddRecords = false;
};

// One record line without its line end: ":" count address type data checksum.
std::string HexRecordLine(uint16_t address, uint8_t type, const ByteArray& data);

// The firmware file text whose loaded image (odd records made even) is exactly `image`
// (an image of odd size loads with one fill byte after it).
std::string WriteFirmwareText(const ByteArray& image, const FirmwareFileOptions& options = {});

// A believable ECU program of `size` bytes: a jump table, code-like words, constant tables and
// erased gaps, the same for the same seed.
ByteArray BelievableFirmwareImage(size_t size, uint32_t seed);

}  // namespace dornick
