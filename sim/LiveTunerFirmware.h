#pragma once
// Firmware images for the simulated Live Tuner. The simulated bootloader finds the version an
// image carries by a tag in it ("LTFW", the version most significant byte first, then the
// version's bits inverted, so that stray bytes do not read as one); a Live Tuner restarted
// into firmware without that tag does not come up.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dornick::sim {

// The simulated Live Tuner's program memory: 28 KiB of application, below its bootloader.
inline constexpr size_t kLiveTunerProgramBytes = 28672;
// Where the tag lies in a generated image, and how long it is.
inline constexpr size_t kFirmwareTagOffset = 0x40;
inline constexpr size_t kFirmwareTagSize = 8;

// A believable Live Tuner firmware image of `size` bytes (at least kFirmwareTagOffset +
// kFirmwareTagSize) carrying `version`, the same for the same seed.
std::vector<unsigned char> MakeLiveTunerFirmware(size_t size, uint16_t version, uint32_t seed);

// The version tagged in `memory`, if any.
std::optional<uint16_t> TaggedFirmwareVersion(const std::vector<unsigned char>& memory);

}  // namespace dornick::sim
