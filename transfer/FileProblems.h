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

// The folder part of `path` ("/home/rider/logs/"), or "" when it has none.
std::string FolderOf(const std::string& path);
// After a Retry: the save dialog offers the file just refused again, in its folder and under
// the name the user gave it, so that only what was wrong needs changing.
void OfferAgain(ui::FileDialogRequest& request, const std::string& refused);

}  // namespace dornick
