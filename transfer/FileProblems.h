#pragma once
// Telling the user why a file the library writes could not be written: which file, and the
// reason in words (no permission, read-only, disk full), never a silent end.
#include <string>

#include "platform/ui/Dialog.h"

namespace dornick {

// "/home/rider/logs/ride.ltl\nThe disk is full." for the detail line of a box.
std::string FileProblemDetail(const std::string& path, int error);

// Says that `what` (for example "The log file cannot be created.") failed for `path` with
// `error`, and asks whether to choose another file: true on Retry.
bool AskToChooseAnotherFile(ui::Dialog& owner, const std::string& what, const std::string& path,
                            int error);

}  // namespace dornick
