/*
 * Both steps of getting a firmware image from the user sit here: the file dialog with its
 * remembered folder, then loading the file and telling the user why it would not load.
 */
#include "firmware/FirmwareDlgBase.h"

#include "device/BackupStore.h"

namespace dornick {

using namespace ui;

bool CFirmwareDlgBase::ChooseFirmwareFile(const std::string& backupEntry, std::string& path) {
    FileDialogRequest request;
    request.filter = kFirmwareFileFilter;
    request.initialName = kFirmwareFileName;
    std::string folder;
    // Without a remembered folder the request's initialFolder stays unset.
    if (LoadLastFolder(folder, backupEntry)) request.initialFolder = folder;
    std::optional<std::string> chosen = FileDialog(request);
    if (!chosen) {
        // A cancelled choice closes the whole dialog with result 0, so callers just return on
        // false.
        EndDialog(0);
        return false;
    }
    path = *chosen;
    // A failed store only means the next dialog starts elsewhere.
    StoreLastFolder(path, backupEntry);
    return true;
}

bool CFirmwareDlgBase::LoadFirmwareImage(const std::string& backupEntry, bool makeOddRecordsEven,
                                         ByteArray& image, std::string& path) {
    if (!ChooseFirmwareFile(backupEntry, path)) return false;
    FirmwareFileProblem problem;
    switch (ReadFirmwareFile(path, makeOddRecordsEven, image, &problem)) {
        case FirmwareFileStatus::Ok:
            return true;
        case FirmwareFileStatus::Invalid:
            // Which line, and why: the user can look at the file, or fetch it again.
            MessageBox("Invalid Firmware File.", "Unable to Load ...", MB_ICONERROR,
                       FirmwareProblemText(path, problem));
            return false;
        // CannotOpen also covers a path that opened but is not a plain file, which
        // ReadFirmwareFile turns away.
        case FirmwareFileStatus::CannotOpen:
            MessageBox("Unable to open firmware file:\n" + path, "Unable to Load ...",
                       MB_ICONERROR);
            return false;
        case FirmwareFileStatus::CannotRead:
            MessageBox("Unable to read firmware file:\n" + path, "Unable to Load ...",
                       MB_ICONERROR);
            return false;
    }
    // Reached only for a status value outside the enum's four.
    return false;
}

}  // namespace dornick
