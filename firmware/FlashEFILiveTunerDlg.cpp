#include "firmware/FlashEFILiveTunerDlg.h"

#include <algorithm>
#include <cstdio>

#include "device/BackupStore.h"
#include "device/DeviceInventory.h"
#include "livetuner/LiveRemoteAccessDlg.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;

namespace {
constexpr const char* kWriteError = "Write error";
constexpr const char* kLoadError = "Unable to Load ...";

std::string TooLarge(size_t bytes, int32_t room) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Firmware File Too Large.\nIts image holds %zu bytes; the Live Tuner keeps "
                  "%d bytes of ECU firmware at most.",
                  bytes, room);
    return text;
}
}  // namespace

ByteArray EcuFirmwareNameRecord(const std::string& path, uint16_t blockSize) {
    const size_t data = static_cast<size_t>(blockSize - kBlockOverhead);
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The console reads the name up to its first zero.
    if (name.size() >= data) name.resize(data - 1);
    ByteArray record(name.begin(), name.end());
    record.resize(data, 0);
    return record;
}

CFlashEFILiveTunerDlg::CFlashEFILiveTunerDlg(ui::Dialog* parent)
    : CFirmwareDlgBase(ids::kTemplateFlashFirmware, parent) {}

bool CFlashEFILiveTunerDlg::OnInitDialog() {
    EnableItem(ids::kCancel, false);
    if (!LoadFirmwareImage(entry::kFirmwareEcu, false, image_, path_)) {
        EndDialog(0);
        return true;
    }
    // Refused before the Live Tuner is touched: an empty file would leave the ECU without a
    // program once upgraded, and a longer image would run into the name record and past the
    // ECU firmware area.
    fileBytes_ = image_.size();
    if (image_.empty()) {
        Fail("Invalid Firmware File.", kLoadError, MB_ICONERROR);
        return true;
    }
    if (image_.size() > static_cast<size_t>(kEcuFirmwareBytes)) {
        Fail(TooLarge(image_.size(), kEcuFirmwareBytes), kLoadError, MB_ICONERROR);
        return true;
    }
    if (OpenLiveTuner(link_) != kOpened) {
        Fail("Live Tuner Not Connected.", "Unable to Connect ...", MB_ICONERROR,
             NotConnectedDetail(DeviceKind::LiveTuner));
        return true;
    }
    SetLine1("Enabling programming mode...");
    image_.resize(kEcuFirmwareBytes, 0xFF);
    imageSize_ = static_cast<int32_t>(image_.size());
    cursor_ = BlockCursor{};
    SetProgressRange(std::min(imageSize_ - 1, 0xFFFF));
    SetProgress(0);
    OfferAbort("Abort firmware download?");
    EnableItem(ids::kCancel, true);
    BeginTransfer();
    StartStep(kTimerStatus, 1);
    return true;
}

void CFlashEFILiveTunerDlg::OnStep(int timerId) {
    switch (timerId) {
        case kTimerStatus:
            StatusStep();
            break;
        case kTimerBlock:
            BlockStep();
            break;
        case kTimerName:
            NameStep();
            break;
        default:
            break;
    }
}

void CFlashEFILiveTunerDlg::StatusStep() {
    SetLine1("Retrieving Live Tuner status ...");
    status_ = LiveTunerStatus{};
    if (GetStatus(link_, status_) != kLinkOk) {
        Fail("Failed to retrieve Live Tuner status.", kWriteError, MB_ICONERROR);
        return;
    }
    // With blocks of less than 512 data bytes the name record lies inside the first 64 KiB:
    // the file's own bytes must end before it. (The fill bytes after them are overwritten by
    // the name, where the Live Tuner keeps it.)
    if (IsUsableBlockSize(status_.blockSize)) {
        const int32_t dataPerBlock = status_.blockSize - kBlockOverhead;
        const int32_t room = kEcuFirmwareBytes / dataPerBlock * dataPerBlock;
        if (fileBytes_ > static_cast<size_t>(room)) {
            Fail(TooLarge(fileBytes_, room), kLoadError, MB_ICONERROR);
            return;
        }
        // The name goes first, erased: a copy that fails or is stopped part-way must not leave
        // an earlier firmware's name over an image that is now partly this one. An erased name
        // reads as "no ECU firmware"; the real name follows the last image block. (A block size
        // without room for data fails at the first block write below.)
        if (!WriteNameRecord(ByteArray(static_cast<size_t>(dataPerBlock), 0xFF))) return;
    }
    cursor_ =
        BlockCursor{area::kEcuFirmware, status_.ecuFirmwareBlock, status_.blockSize, 0, 0xFFFF};
    StartStep(kTimerBlock, 1);
}

bool CFlashEFILiveTunerDlg::WriteNameRecord(const ByteArray& record) {
    // A transfer of its own: the check word starts afresh. Called with a usable block size
    // only, so the name block can be worked out.
    BlockCursor cursor{area::kEcuFirmwareName,
                       EcuFirmwareNameBlock(status_.ecuFirmwareBlock, status_.blockSize),
                       status_.blockSize, 0, 0xFFFF};
    if (WriteBlocks(link_, record, {}, cursor) == kLinkOk) return true;
    Fail("Failed to write ECU firmware name.", kWriteError, MB_ICONERROR);
    return false;
}

void CFlashEFILiveTunerDlg::BlockStep() {
    SetLine1("Copying ECU firmware file ...");
    ProgressFn progress = [this](int pos) { SetProgress(pos); };
    if (WriteBlocks(link_, image_, progress, cursor_) != kLinkOk) {
        Fail("ECU firmware file write failed.", kWriteError, MB_ICONERROR);
        return;
    }
    StartStep(cursor_.offset < imageSize_ ? kTimerBlock : kTimerName, 1);
}

void CFlashEFILiveTunerDlg::NameStep() {
    SetLine2("Writing ECU firmware filename ...");
    if (!WriteNameRecord(EcuFirmwareNameRecord(path_, status_.blockSize))) return;
    // The console opens its own link.
    link_.close();
    Finish();
    DismissPrompts();
    const int answer =
        MessageBox("Upgrade ECU firmware?  Connect ECU and turn on key ...",
                   "ECU firmware file successfully copied.", MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) {
        CLiveRemoteAccessDlg console(this, true);
        if (prepareConsole) prepareConsole(console);
        console.DoModal();
    }
    EndDialog(0);
}

void CFlashEFILiveTunerDlg::OnAbort() {
    // Whether the Live Tuner heard it or not, the copy ends here.
    uint16_t check = 0;
    (void)SendCommand(link_, cmd::kAbortTransfer, 0x00, 0, 0, {}, check);
}

}  // namespace dornick
