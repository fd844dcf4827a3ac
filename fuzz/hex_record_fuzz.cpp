// Firmware file lines come from files the user picks: the record parser and the image builder
// must take any bytes without reading past them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/HexRecord.h"
#include "firmware/FirmwareImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int count = 0, address = 0, type = 0;
    dornick::ByteArray bytes;
    if (dornick::ParseHexRecord(text, count, address, type, bytes)) {
        // A valid record holds its checksum and never more data than its count.
        if (bytes.size() > static_cast<size_t>(count) || (size - 1) % 2 != 0) __builtin_trap();
    }
    dornick::HexRecordChecksumOk(text);
    dornick::ByteArray image;
    dornick::ReadFirmwareText(text, size % 2 == 0, image);
    return 0;
}
