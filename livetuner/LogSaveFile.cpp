#include "livetuner/LogSaveFile.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "device/BackupStore.h"
#include "platform/Clock.h"
#include "platform/Trace.h"
#include "platform/posix/UniqueFd.h"
#include "transfer/FileProblems.h"

namespace dornick {

std::string DefaultLogFileName() {
    LocalTime t = clock().localTime();
    char name[64];
    std::snprintf(name, sizeof name, "Live_Tuner_Log_%04d.%02d.%02d_%02d.%02d.%02d.ltl", t.year,
                  t.month, t.day, t.hour, t.minute, t.second);
    return name;
}

namespace {

// Whether a file at `path` may be written, without changing it: a missing one may be made, a
// read-only one is the user's to keep.
bool MayWrite(const std::string& path) {
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    return file || errno == ENOENT;
}

}  // namespace

bool ChooseLogSaveFile(ui::Dialog& owner, std::string& path, ReplacementFile& file) {
    ui::FileDialogRequest request;
    request.save = true;
    request.filter = kLogFileFilter;
    request.initialName = DefaultLogFileName();
    request.overwritePrompt = true;
    std::string folder;
    if (LoadLastFolder(folder, kLogFolderEntry)) request.initialFolder = folder;
    for (;;) {
        std::optional<std::string> chosen = owner.FileDialog(request);
        if (!chosen) return false;
        path = *chosen;
        StoreLastFolder(path, kLogFolderEntry);
        if (MayWrite(path) && file.open(path)) return true;
        // Not a cancel: the user hears why, and may choose again.
        const int error = errno;
        TraceErrno(("log file " + path + " cannot be created").c_str(), error);
        if (!AskToChooseAnotherFile(owner, "The log file cannot be created.", path, error))
            return false;
        OfferAgain(request, path);
    }
}

}  // namespace dornick
