#pragma once
// The Live Tuner bootloader's packet: a 16-bit byte offset into the firmware image, least
// significant byte first, then 128 image bytes. The end packet (offset 0xFFFF, zero data) makes
// the bootloader restart into the new firmware.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dornick {

inline constexpr size_t kBootloaderPacketSize = 130;
inline constexpr size_t kBootloaderPacketData = 128;
inline constexpr uint16_t kBootloaderEndOffset = 0xFFFF;
// The largest image the 16-bit offsets reach: its last packet starts at 65408.
inline constexpr size_t kMaxBootloaderImage = 65536;

using BootloaderPacket = std::array<uint8_t, kBootloaderPacketSize>;

// The packet for the image bytes at `offset` (a multiple of 128 below kMaxBootloaderImage).
// Bytes beyond the image's end are 0xFF, as erased program memory reads.
BootloaderPacket MakeDataPacket(const std::vector<unsigned char>& image, size_t offset);
BootloaderPacket MakeEndPacket();

inline uint16_t PacketOffset(const uint8_t* packet) {
    return static_cast<uint16_t>(packet[0] | (packet[1] << 8));
}

}  // namespace dornick
