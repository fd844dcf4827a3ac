// Firmware files come from wherever the user found them: the whole loader (lines, records,
// descrambling) must take any text, and the image it gives must cut into the bootloader's
// packets and the Live Tuner's blocks without reading past it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/BootloaderPacket.h"
#include "firmware/FirmwareImage.h"

using namespace dornick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses how odd records are taken; the rest is the file's text.
    const bool makeEven = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    ByteArray image;
    FirmwareFileProblem problem;
    const FirmwareFileStatus status = ReadFirmwareText(text, makeEven, image, &problem);
    if (status == FirmwareFileStatus::Invalid && (problem.line < 1 || problem.reason.empty()))
        std::abort();
    if (status != FirmwareFileStatus::Ok) {
        if (!image.empty() && status != FirmwareFileStatus::Invalid) std::abort();
        return 0;
    }
    // Every image byte came from a record's data: never more than the text's hex digits hold.
    if (image.size() > text.size() / 2) std::abort();
    // The image as the update sends it: packets of 128 bytes up to the bootloader's limit.
    for (size_t offset = 0; offset < image.size() && offset < kMaxBootloaderImage;
         offset += kBootloaderPacketData) {
        const BootloaderPacket packet = MakeDataPacket(image, offset);
        if (PacketOffset(packet.data()) != static_cast<uint16_t>(offset)) std::abort();
    }
    (void)MakeEndPacket();
    // Descrambling twice gives the bytes back.
    if (ApplyFirmwareKey(3, ApplyFirmwareKey(3, image)) != image) std::abort();
    return 0;
}
