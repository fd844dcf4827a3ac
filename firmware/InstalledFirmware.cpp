/*
 * Finds the installed Live Tuner firmware file. The candidate list splits $XDG_DATA_DIRS (or the
 * default list when it is unset or empty) at colons into one path per absolute folder, and the
 * search returns the first path that stat finds.
 */
#include "firmware/InstalledFirmware.h"

#include <sys/stat.h>

#include <cstdlib>

#include "device/BackupStore.h"

namespace dornick {

std::vector<std::string> InstalledFirmwareCandidates() {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && *dirs ? dirs : kDefaultDataDirs;
    std::vector<std::string> candidates;
    size_t from = 0;
    // With "<=", a trailing colon yields a last, empty segment that is skipped; "/a::/b" gives
    // "/a" and "/b".
    while (from <= list.size()) {
        size_t to = list.find(':', from);
        if (to == std::string::npos) to = list.size();
        std::string folder = list.substr(from, to - from);
        from = to + 1;
        if (folder.empty() || folder[0] != '/') continue;
        // "/usr/share" and "/usr/share/" both yield "/usr/share/" before the folder and file names
        // are joined.
        if (folder.back() != '/') folder += '/';
        candidates.push_back(folder + kBackupFolderName + "/" + kInstalledLiveTunerFirmwareName);
    }
    return candidates;
}

std::optional<std::string> FindInstalledLiveTunerFirmware() {
    for (const std::string& path : InstalledFirmwareCandidates()) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) return path;
    }
    return std::nullopt;
}

}  // namespace dornick
