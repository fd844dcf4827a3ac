/*
 * Turns an errno code into a plain sentence and builds the save-failure box around it.
 * AskToChooseAnotherFile shows the path and the reason with Retry and Cancel; after a Retry,
 * OfferAgain uses FolderOf to split the refused path and fill in the file dialog.
 */
#include "transfer/FileProblems.h"

#include <cerrno>
#include <cstring>

namespace dornick {

namespace {
// Codes not listed fall back to the system's strerror text with a period added.
std::string Reason(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "You have no permission to write there.";
        case EROFS:
            return "That place is read-only.";
        case ENOSPC:
        case EDQUOT:
            return "The disk is full.";
        case EFBIG:
            return "The file has grown as large as this system allows.";
        case ENOENT:
        case ENOTDIR:
            return "That folder does not exist.";
        case EISDIR:
            return "That is a folder, not a file.";
        default:
            return std::string(std::strerror(error)) + ".";
    }
}
}  // namespace

std::string FileProblemDetail(const std::string& path, int error) {
    return path + "\n" + Reason(error);
}

bool AskToChooseAnotherFile(ui::Dialog& owner, const std::string& what, const std::string& path,
                            int error) {
    return owner.MessageBox(what, "Unable to Save ...", ui::MB_RETRYCANCEL | ui::MB_ICONERROR,
                            FileProblemDetail(path, error) + "\nChoose another file?") ==
           ui::IDRETRY;
}

// The folder keeps its trailing slash, so the rest of the path is exactly the name: "/a/b.ltl"
// gives "/a/" and "b.ltl". Only '/' counts as a separator.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void OfferAgain(ui::FileDialogRequest& request, const std::string& refused) {
    const std::string folder = FolderOf(refused);
    // An empty part leaves that field as it was, so "/a/" changes the folder but keeps the
    // request's initial name.
    if (!folder.empty()) request.initialFolder = folder;
    const std::string name = refused.substr(folder.size());
    if (!name.empty()) request.initialName = name;
}

}  // namespace dornick
