#include "livetuner/LogSaveFile.h"

#include <cstdio>

#include "device/BackupStore.h"
#include "platform/Clock.h"

namespace dornick {

std::string DefaultLogFileName() {
    LocalTime t = clock().localTime();
    char name[64];
    std::snprintf(name, sizeof name, "Live_Tuner_Log_%04d.%02d.%02d_%02d.%02d.%02d.ltl", t.year,
                  t.month, t.day, t.hour, t.minute, t.second);
    return name;
}

bool ChooseLogSaveFile(ui::Dialog& owner, std::string& path) {
    ui::FileDialogRequest request;
    request.save = true;
    request.filter = kLogFileFilter;
    request.initialName = DefaultLogFileName();
    request.overwritePrompt = true;
    std::string folder;
    if (LoadLastFolder(folder, kLogFolderEntry)) request.initialFolder = folder;
    std::optional<std::string> chosen = owner.FileDialog(request);
    if (!chosen) return false;
    path = *chosen;
    StoreLastFolder(path, kLogFolderEntry);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    return std::fclose(f) == 0;
}

bool AppendToFile(const std::string& path, const unsigned char* data, size_t length) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    bool written = std::fwrite(data, 1, length, f) == length;
    return (std::fclose(f) == 0) && written;
}

}  // namespace dornick
