#include "firmware/FirmwareWriter.h"

#include <algorithm>
#include <cstdio>

#include "device/HexRecord.h"

namespace dornick {

namespace {

constexpr uint8_t kEndRecord = 0x01;
constexpr uint8_t kExtendedLinearAddress = 0x04;

void AppendLine(std::string& text, const std::string& line) {
    text += line;
    text += "\r\n";
}

}  // namespace

std::string HexRecordLine(uint16_t address, uint8_t type, const ByteArray& data) {
    const size_t count = std::min<size_t>(data.size(), 255);
    std::string line = ":";
    char pair[3];
    unsigned sum = 0;
    auto put = [&](unsigned b) {
        std::snprintf(pair, sizeof pair, "%02X", b & 0xFF);
        line += pair;
        sum += b & 0xFF;
    };
    put(static_cast<unsigned>(count));
    put(address >> 8);
    put(address & 0xFF);
    put(type);
    for (size_t i = 0; i < count; ++i) put(data[i]);
    put(0x100 - (sum & 0xFF));
    return line;
}

std::string WriteFirmwareText(const ByteArray& image, const FirmwareFileOptions& options) {
    // Loading pads every odd record with a fill byte: only an even count per record loads back
    // as the image (an odd one is taken one lower).
    const size_t perRecord =
        static_cast<size_t>(std::clamp(options.bytesPerRecord, 2, 254)) & ~size_t{1};
    std::string text;
    uint32_t segment = 0;
    for (size_t offset = 0; offset < image.size();) {
        // Files beyond 64 KiB carry the upper address bits in their own records.
        if ((offset >> 16) != segment) {
            segment = static_cast<uint32_t>(offset >> 16);
            AppendLine(text, HexRecordLine(0, kExtendedLinearAddress,
                                           {static_cast<unsigned char>(segment >> 8),
                                            static_cast<unsigned char>(segment & 0xFF)}));
        }
        size_t n = std::min(perRecord, image.size() - offset);
        // A record never crosses a 64 KiB boundary.
        n = std::min(n, 0x10000 - (offset & 0xFFFF));
        // Loading pads an odd record with one fill byte, so a record can be left one byte
        // short only where the image holds that fill byte.
        size_t written = n;
        if (options.oddRecords && n % 2 == 0 && n >= 2 && image[offset + n - 1] == kFirmwareFill)
            written = n - 1;
        const uint16_t address = static_cast<uint16_t>(offset & 0xFFFF);
        const ByteArray plain(image.begin() + static_cast<long>(offset),
                              image.begin() + static_cast<long>(offset + written));
        AppendLine(text, HexRecordLine(address, kHexDataRecord, ApplyFirmwareKey(address, plain)));
        offset += n;
    }
    AppendLine(text, HexRecordLine(0, kEndRecord, {}));
    return text;
}

ByteArray BelievableFirmwareImage(size_t size, uint32_t seed) {
    ByteArray image(size, 0xFF);
    uint32_t x = seed * 2654435761u + 0x9E3779B9u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    // Interrupt vectors: 35 jumps (two words each) into the code.
    size_t pos = 0;
    for (int v = 0; v < 35 && pos + 4 <= size; ++v, pos += 4) {
        const uint32_t target = 0x46 + (next() % 0x400);
        image[pos] = 0x0C;
        image[pos + 1] = 0x94;
        image[pos + 2] = static_cast<unsigned char>(target & 0xFF);
        image[pos + 3] = static_cast<unsigned char>(target >> 8);
    }
    // Code in functions of 40..400 words, each ending in a return; a constant table now and
    // then; an erased gap (0xFF) between some of them.
    while (pos + 2 <= size) {
        const uint32_t kind = next() % 10;
        if (kind < 7) {
            const size_t words = 40 + next() % 360;
            for (size_t w = 0; w < words && pos + 2 <= size; ++w, pos += 2) {
                const uint32_t r = next();
                image[pos] = static_cast<unsigned char>(r);
                image[pos + 1] = static_cast<unsigned char>(0x80 + ((r >> 8) & 0x7F) % 0x70);
            }
            if (pos + 2 <= size) {
                image[pos] = 0x08;  // ret
                image[pos + 1] = 0x95;
                pos += 2;
            }
        } else if (kind < 9) {
            const size_t bytes = 16 + next() % 240;
            for (size_t i = 0; i < bytes && pos < size; ++i, ++pos)
                image[pos] = static_cast<unsigned char>(next() % 200);
        } else {
            pos += 2 * (1 + next() % 24);
        }
    }
    // The last quarter is free program memory.
    std::fill(image.begin() + static_cast<long>(size - size / 4), image.end(), 0xFF);
    return image;
}

}  // namespace dornick
