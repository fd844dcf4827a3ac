#include "firmware/FlashEFIDlg.h"

#include <algorithm>
#include <cstdio>

#include "device/BackupStore.h"
#include "device/PodProtocol.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;

namespace {
constexpr const char* kProgramError = "Unable to Program ...";

// Why `image` cannot be flashed, or nothing when it can. A file without data records would
// leave the ECU erased with nothing to run; an image beyond the reach of 16-bit word
// addresses would wrap round and overwrite its own start.
std::string ImageRefusal(const ByteArray& image) {
    if (image.empty()) return "Invalid Firmware File.";
    if (image.size() <= static_cast<size_t>(pod::kMaxProgramBytes)) return {};
    char text[200];
    std::snprintf(text, sizeof text,
                  "Firmware File Too Large.\nIts image holds %zu bytes; the ECU's program memory "
                  "takes %d bytes (%d KiB) at most.",
                  image.size(), pod::kMaxProgramBytes, pod::kMaxProgramBytes / 1024);
    return text;
}
}  // namespace

CFlashEFIDlg::CFlashEFIDlg(ui::Dialog* parent)
    : CFirmwareDlgBase(ids::kTemplateFlashFirmware, parent) {}

void CFlashEFIDlg::ShowStatusLines() {
    SetItemText(ids::kStatusLine1, line1_);
    SetItemText(ids::kStatusLine2, line2_);
}

void CFlashEFIDlg::FailStep(const std::string& text) {
    finished_ = true;
    KillTimer(kTimerPage);
    EnableItem(ids::kCancel, false);
    ReleaseEcu(links_);
    MessageBox(text, kProgramError, MB_ICONERROR);
    EndDialog(0);
}

bool CFlashEFIDlg::OnInitDialog() {
    EnableItem(ids::kCancel, false);
    if (!LoadFirmwareImage(entry::kFirmwareCdi, true, image_, path_)) {
        finished_ = true;
        EndDialog(0);
        return true;
    }
    // Checked before the pod is opened, so that the ECU is not erased for an image with
    // nothing to write or one its word addresses cannot reach.
    if (const std::string refusal = ImageRefusal(image_); !refusal.empty()) {
        finished_ = true;
        MessageBox(refusal, "Unable to Load ...", MB_ICONERROR);
        EndDialog(0);
        return true;
    }
    if (!OpenPod(links_)) {
        finished_ = true;
        MessageBox("USB Interface Not Connected.", "Unable to Connect ...", MB_ICONERROR);
        EndDialog(0);
        return true;
    }
    line1_ = "Enabling programming mode...";
    ShowStatusLines();
    if (!EnterProgrammingMode(links_)) {
        FailStep(
            "The ECU did not enter programming mode.\n"
            "Check that the USB Interface is connected to the ECU and try again.");
        return true;
    }
    line1_ = "Erasing ECU memory...";
    ShowStatusLines();
    if (!ChipErase(links_)) {
        FailStep(
            "The ECU memory erase did not complete.\n"
            "The ECU may be left erased: check the USB Interface connection and try the "
            "firmware download again.");
        return true;
    }
    imageSize_ = static_cast<int32_t>(image_.size());
    bytesWritten_ = 0;
    page_ = 0;
    aborted_ = false;
    // The whole image: a 64 KiB image cut to a 16-bit range would show no progress at all.
    SetRange(ids::kProgress, 0, imageSize_);
    SetPos(ids::kProgress, 0);
    EnableItem(ids::kCancel, true);
    SetTimer(kTimerPage, 1);
    return true;
}

void CFlashEFIDlg::OnTimer(int timerId) {
    if (timerId == kTimerPage) PageStep();
}

void CFlashEFIDlg::PageStep() {
    KillTimer(kTimerPage);
    if (aborted_ || finished_) return;
    const int32_t offset = page_ * kPageBytes;
    const int32_t n = std::clamp(imageSize_ - offset, 0, static_cast<int32_t>(kPageBytes));
    char text[64];
    std::snprintf(text, sizeof text, "Writing page %d", page_);
    line1_ = text;
    ShowStatusLines();
    SetPos(ids::kProgress, offset + n);
    if (n > 0) {
        const ByteArray bytes(image_.begin() + offset, image_.begin() + offset + n);
        if (!WritePage(links_, page_, bytes)) {
            std::snprintf(text, sizeof text, "%d", page_);
            FailStep(std::string("ECU page ") + text +
                     " could not be written and verified.\n"
                     "The ECU is left partly programmed: check the USB Interface connection "
                     "and try the firmware download again.");
            return;
        }
        ++page_;
    }
    bytesWritten_ += n;
    if (bytesWritten_ >= imageSize_) {
        finished_ = true;
        SetPos(ids::kProgress, offset + n);
        line1_ = "Successfully programmed ECU";
        ShowStatusLines();
        ReleaseEcu(links_);
        EnableItem(ids::kCancel, false);
        MessageBox("Successfully programmed ECU", "Success", MB_ICONINFORMATION);
        EndDialog(IDOK);
        return;
    }
    SetPos(ids::kProgress, bytesWritten_);
    SetTimer(kTimerPage, 1);
}

void CFlashEFIDlg::OnCommand(int controlId) {
    if (controlId == ids::kCancel) AskAbort();
}

void CFlashEFIDlg::OnCancel() {
    if (IsItemEnabled(ids::kCancel)) AskAbort();
}

void CFlashEFIDlg::AskAbort() {
    if (finished_) return;
    const int answer =
        MessageBox("Abort firmware download?", "Abort", MB_YESNO | MB_ICONEXCLAMATION);
    // Pages go on being written while the question is open; the transfer may have ended.
    if (answer != IDYES || finished_) return;
    aborted_ = true;
    finished_ = true;
    KillTimer(kTimerPage);
    ReleaseEcu(links_);
    EndDialog(IDOK);
}

}  // namespace dornick
