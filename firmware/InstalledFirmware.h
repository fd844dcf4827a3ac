#pragma once
// The Live Tuner firmware installed with the program, for the automatic update: the first
// Quorvane/LiveTuner.dud found in the folders of $XDG_DATA_DIRS (by default
// /usr/local/share:/usr/share). Nothing of the library ships or installs such a file.
#include <optional>
#include <string>
#include <vector>

namespace dornick {

inline constexpr const char* kInstalledLiveTunerFirmwareName = "LiveTuner.dud";
inline constexpr const char* kDefaultDataDirs = "/usr/local/share:/usr/share";

// Every path looked at, in order. Folders that are not absolute are passed over: a relative
// one would name a different file in every working folder.
std::vector<std::string> InstalledFirmwareCandidates();
// The first of them that exists, or nothing.
std::optional<std::string> FindInstalledLiveTunerFirmware();

}  // namespace dornick
