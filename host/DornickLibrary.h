#pragma once
// libdornick.so loaded by path, and whichever of its ten entry points it exports.
#include <string>

#include "dornick/Dornick.h"

namespace dornick::host {

class DornickLibrary {
public:
    // Loads the library; false (and `error` says why) when it cannot be loaded.
    bool load(const std::string& path, std::string& error);
    bool loaded() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }
    // How many of the ten entry points the library has.
    int entryPointCount() const;

    decltype(&::WriteMapToPod) writeMapToPod = nullptr;
    decltype(&::WriteMapToLiveTuner) writeMapToLiveTuner = nullptr;
    decltype(&::WriteFlash) writeFlash = nullptr;
    decltype(&::WriteFlashLiveTuner) writeFlashLiveTuner = nullptr;
    decltype(&::LiveUpdateFirmware) liveUpdateFirmware = nullptr;
    decltype(&::LiveRemoteAccess) liveRemoteAccess = nullptr;
    decltype(&::LiveDownloadLogs) liveDownloadLogs = nullptr;
    decltype(&::LivePlaybackData) livePlaybackData = nullptr;
    decltype(&::ExportLiveTunerLog) exportLiveTunerLog = nullptr;
    decltype(&::CheckUSBConnected) checkUSBConnected = nullptr;

private:
    // The library stays loaded until the process ends: it may own toolkit state by then.
    void* handle_ = nullptr;
    std::string path_;
};

}  // namespace dornick::host
