/*
 * Builds a synthetic Live Tuner firmware image and finds its version tag again in a memory dump.
 * The tag holds four letters, the version's high and low bytes, then both bytes complemented. The
 * complements let the search reject a stray match of the letters.
 */
#include "sim/LiveTunerFirmware.h"

#include <algorithm>
#include <array>

namespace dornick::sim {

namespace {
std::array<unsigned char, kFirmwareTagSize> Tag(uint16_t version) {
    const auto hi = static_cast<unsigned char>(version >> 8);
    const auto lo = static_cast<unsigned char>(version & 0xFF);
    return {'L',
            'T',
            'F',
            'W',
            hi,
            lo,
            static_cast<unsigned char>(~hi),
            static_cast<unsigned char>(~lo)};
}
}  // namespace

std::vector<unsigned char> MakeLiveTunerFirmware(size_t size, uint16_t version, uint32_t seed) {
    // The image is at least large enough to hold the tag, whatever size is asked for.
    std::vector<unsigned char> image(std::max(size, kFirmwareTagOffset + kFirmwareTagSize));
    // A jump table of two-word jumps, then code-like words.
    uint32_t state = seed * 2654435761u + 1;
    // Each pass fills two bytes from one linear congruential step. The bound check on i + 1 covers
    // an odd image size.
    for (size_t i = 0; i < image.size(); i += 2) {
        state = state * 1664525u + 1013904223u;
        if (i < kFirmwareTagOffset) {
            image[i] = (i % 4 == 0) ? 0x0C : static_cast<unsigned char>(state >> 24);
            if (i + 1 < image.size()) image[i + 1] = (i % 4 == 0) ? 0x94 : 0x00;
        } else {
            image[i] = static_cast<unsigned char>(state >> 16);
            if (i + 1 < image.size()) image[i + 1] = static_cast<unsigned char>(state >> 24);
        }
    }
    const auto tag = Tag(version);
    // The tag overwrites whatever the fill put at its offset.
    std::copy(tag.begin(), tag.end(), image.begin() + kFirmwareTagOffset);
    return image;
}

std::optional<uint16_t> TaggedFirmwareVersion(const std::vector<unsigned char>& memory) {
    static constexpr unsigned char kMagic[] = {'L', 'T', 'F', 'W'};
    auto at = memory.begin();
    while ((at = std::search(at, memory.end(), std::begin(kMagic), std::end(kMagic))) !=
           memory.end()) {
        // A match too close to the end to hold a whole tag ends the search.
        if (memory.end() - at < static_cast<long>(kFirmwareTagSize)) break;
        const uint16_t version = static_cast<uint16_t>((at[4] << 8) | at[5]);
        const auto tag = Tag(version);
        // If the complement bytes disagree, the search resumes one byte further on. The first
        // consistent tag wins.
        if (std::equal(tag.begin(), tag.end(), at)) return version;
        ++at;
    }
    return std::nullopt;
}

}  // namespace dornick::sim
