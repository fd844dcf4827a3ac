/*
 * Builds the bootloader's packets: the offset with its low byte first, then image bytes, with 0xFF
 * past the image's end.
 */
#include "device/BootloaderPacket.h"

#include <algorithm>

namespace dornick {

BootloaderPacket MakeDataPacket(const std::vector<unsigned char>& image, size_t offset) {
    BootloaderPacket packet;
    packet.fill(0xFF);
    packet[0] = static_cast<uint8_t>(offset & 0xFF);
    packet[1] = static_cast<uint8_t>((offset >> 8) & 0xFF);
    // A 200-byte image at offset 128 copies 72 bytes and leaves 56 as 0xFF.
    if (offset < image.size()) {
        const size_t n = std::min(kBootloaderPacketData, image.size() - offset);
        std::copy_n(image.begin() + static_cast<long>(offset), n, packet.begin() + 2);
    }
    return packet;
}

BootloaderPacket MakeEndPacket() {
    BootloaderPacket packet{};
    packet[0] = kBootloaderEndOffset & 0xFF;
    packet[1] = kBootloaderEndOffset >> 8;
    return packet;
}

}  // namespace dornick
