#pragma once
// Choosing and preparing the .ltl file a download or a live log is written to.
#include <string>

#include "platform/posix/FileIo.h"
#include "platform/ui/Dialog.h"

namespace dornick {

inline constexpr const char* kLogFolderEntry = "/log.bak";
inline constexpr const char* kLogFileFilter =
    "Live Tuner Log files (*.ltl)|*.ltl|All Files (*.*)|*.*||";

// The default name for a log made now: Live_Tuner_Log_2024.03.09_14.05.07.ltl.
std::string DefaultLogFileName();

// Asks for the log file to write (starting in the folder last used for logs, which it then
// remembers) and begins `file`, the log that is to take its place: a file already there keeps
// what it holds until `file` is committed. True when a file was chosen that can be written. A
// file that cannot be written (a read-only one included) is reported (which file, why) and the
// user may choose another.
bool ChooseLogSaveFile(ui::Dialog& owner, std::string& path, ReplacementFile& file);

}  // namespace dornick
