#pragma once
// Base of the firmware dialogs: choosing a firmware file (starting in the folder remembered
// for this dialog) and loading it into a descrambled image.
#include <string>

#include "firmware/FirmwareImage.h"
#include "transfer/TransferDlg.h"

namespace dornick {

inline constexpr const char* kFirmwareFileFilter = "DUD (*.dud)|*.dud|All Files (*.*)|*.*||";
inline constexpr const char* kFirmwareFileName = "*.dud";

class CFirmwareDlgBase : public CTransferDlg {
public:
    using CTransferDlg::CTransferDlg;

protected:
    // Lets the user choose a firmware file, starting in the folder remembered under
    // `backupEntry`, and remembers the chosen file's folder there. False when the user
    // cancelled (the dialog is ended).
    bool ChooseFirmwareFile(const std::string& backupEntry, std::string& path);
    // Lets the user choose a firmware file and loads it into `image`; `path` receives the
    // chosen path. False when the user cancelled (the dialog is ended) or the file could not
    // be loaded (the user was told why).
    bool LoadFirmwareImage(const std::string& backupEntry, bool makeOddRecordsEven,
                           ByteArray& image, std::string& path);
};

}  // namespace dornick
