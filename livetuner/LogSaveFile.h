#pragma once
// Choosing and preparing the .ltl file a download or a live log is written to.
#include <string>

#include "platform/ui/Dialog.h"

namespace dornick {

inline constexpr const char* kLogFolderEntry = "/log.bak";
inline constexpr const char* kLogFileFilter =
    "Live Tuner Log files (*.ltl)|*.ltl|All Files (*.*)|*.*||";

// The default name for a log made now: Live_Tuner_Log_2024.03.09_14.05.07.ltl.
std::string DefaultLogFileName();

// Asks for the log file to write (starting in the folder last used for logs, which it then
// remembers) and creates it empty. True when a file was chosen and created. A file that cannot
// be created is reported (which file, why) and the user may choose another.
bool ChooseLogSaveFile(ui::Dialog& owner, std::string& path);

}  // namespace dornick
