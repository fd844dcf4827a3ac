#pragma once
// The playback settings file: the four analog scaling readings (x 100) and the plot table
// without its colours, 23 signed 32-bit words most significant byte first, 92 bytes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "playback/PlotTable.h"

namespace dornick {

inline constexpr size_t kSettingsFileSize = 92;
// A settings file is read up to this many bytes; any length but 92 is not a settings file.
inline constexpr size_t kSettingsReadLimit = 256;

struct PlaybackSettings {
    std::array<int32_t, 4> scale{};  // Analog 1 at 0 V, at 5 V, Analog 2 at 0 V, at 5 V; x 100
    PlotTable plots;                 // colours not stored
};

std::vector<unsigned char> EncodeSettings(const PlaybackSettings& settings);
// False when `bytes` is not 92 bytes long. A source outside 0-24 is read as no source and a
// scale plot outside 0-6 as none; everything else stands as stored.
bool DecodeSettings(const std::vector<unsigned char>& bytes, PlaybackSettings& settings);

// A scale box's text as stored: strtod x 100.0, cut toward zero (a typed 2.3 is 229).
int32_t ScaleTextToStored(const std::string& text);
// A stored reading as its box shows it: single precision / 100.0, "%4.2f" (229 is 2.29).
std::string StoredToScaleText(int32_t stored);

}  // namespace dornick
