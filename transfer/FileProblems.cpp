#include "transfer/FileProblems.h"

#include <cerrno>
#include <cstring>

namespace dornick {

namespace {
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

}  // namespace dornick
