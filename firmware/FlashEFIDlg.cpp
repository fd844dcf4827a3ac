#include "firmware/FlashEFIDlg.h"

#include <algorithm>
#include <cstdio>

#include "device/BackupStore.h"
#include "device/DeviceInventory.h"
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

void CFlashEFIDlg::FailProgramming(const std::string& text) {
    // The ECU runs again (or tries to) whatever state its memory is in.
    ReleaseEcu(link_);
    Fail(text, kProgramError, MB_ICONERROR);
}

bool CFlashEFIDlg::OnInitDialog() {
    EnableItem(ids::kCancel, false);
    if (!LoadFirmwareImage(entry::kFirmwareCdi, true, image_, path_)) {
        EndDialog(0);
        return true;
    }
    // Checked before the pod is opened, so that the ECU is not erased for an image with
    // nothing to write or one its word addresses cannot reach.
    if (const std::string refusal = ImageRefusal(image_); !refusal.empty()) {
        Fail(refusal, "Unable to Load ...", MB_ICONERROR);
        return true;
    }
    if (OpenPod(link_) != kOpened) {
        Fail("USB Interface Not Connected.", "Unable to Connect ...", MB_ICONERROR,
             NotConnectedDetail(DeviceKind::Pod));
        return true;
    }
    // Programming mode and the erase take seconds: they run as steps of their own, so that the
    // window shows what is happening (with Cancel disabled) while they do.
    BeginTransfer();
    SetLine1("Enabling programming mode...");
    StartStep(kTimerProgrammingMode, 1);
    return true;
}

void CFlashEFIDlg::ProgrammingModeStep() {
    if (EnterProgrammingMode(link_) != kPodDone) {
        FailProgramming(
            "The ECU did not enter programming mode.\n"
            "Check that the USB Interface is connected to the ECU and try again.");
        return;
    }
    SetLine1("Erasing ECU memory...");
    StartStep(kTimerErase, 1);
}

void CFlashEFIDlg::EraseStep() {
    if (ChipErase(link_) != kPodDone) {
        FailProgramming(
            "The ECU memory erase did not complete.\n"
            "The ECU may be left erased: check the USB Interface connection and try the "
            "firmware download again.");
        return;
    }
    imageSize_ = static_cast<int32_t>(image_.size());
    bytesWritten_ = 0;
    page_ = 0;
    workDone_ = 0;
    int64_t work = 0;
    for (int32_t offset = 0; offset < imageSize_; offset += kPageBytes) work += PageWork(offset);
    // The whole image: a 64 KiB image cut to a 16-bit range would show no progress at all.
    SetProgressRange(imageSize_, work);
    SetProgress(0, 0);
    // Line 1 names the page being written; the second line, unused while pages are written,
    // says how many there are.
    char pages[48];
    std::snprintf(pages, sizeof pages, "%d pages in all", PageCount());
    SetLine2(pages);
    OfferAbort("Abort firmware download?");
    EnableItem(ids::kCancel, true);
    StartStep(kTimerPage, 1);
}

void CFlashEFIDlg::OnStep(int timerId) {
    switch (timerId) {
        case kTimerProgrammingMode:
            ProgrammingModeStep();
            break;
        case kTimerErase:
            EraseStep();
            break;
        case kTimerPage:
            PageStep();
            break;
        default:
            break;
    }
}

ByteArray CFlashEFIDlg::PageBytes(int32_t offset) const {
    const int32_t n = std::clamp(imageSize_ - offset, 0, static_cast<int32_t>(kPageBytes));
    return ByteArray(image_.begin() + offset, image_.begin() + offset + n);
}

int64_t CFlashEFIDlg::PageWork(int32_t offset) const {
    const ByteArray bytes = PageBytes(offset);
    return bytes.empty() ? 0 : PageRequests(bytes);
}

void CFlashEFIDlg::PageStep() {
    const int32_t offset = page_ * kPageBytes;
    const ByteArray bytes = PageBytes(offset);
    const int32_t n = static_cast<int32_t>(bytes.size());
    const int64_t pageWork = PageWork(offset);
    char text[64];
    std::snprintf(text, sizeof text, "Writing page %d", page_);
    SetLine1(text);
    // The bar shows the page as it starts; the time left goes by the work done.
    SetProgress(offset + n, workDone_);
    if (n > 0) {
        if (WritePage(link_, page_, bytes) != kPodDone) {
            std::snprintf(text, sizeof text, "%d", page_);
            FailProgramming(std::string("ECU page ") + text +
                            " could not be written and verified.\n"
                            "The ECU is left partly programmed: check the USB Interface "
                            "connection and try the firmware download again.");
            return;
        }
        ++page_;
    }
    bytesWritten_ += n;
    workDone_ += pageWork;
    if (bytesWritten_ >= imageSize_) {
        SetProgress(offset + n, workDone_);
        SetLine1("Successfully programmed ECU");
        ReleaseEcu(link_);
        Succeed("Successfully programmed ECU");
        return;
    }
    SetProgress(bytesWritten_, workDone_);
    StartStep(kTimerPage, 1);
}

void CFlashEFIDlg::OnAbort() {
    ReleaseEcu(link_);
    // The ECU was erased: a stopped flash leaves it unable to run until it is flashed whole.
    char detail[96];
    std::snprintf(detail, sizeof detail, "Pages written and verified: %d of %d.", page_,
                  PageCount());
    MessageBox(
        "The firmware download was stopped.\nThe ECU is only partly programmed and will not "
        "run: flash the firmware again before starting the engine.",
        "Firmware Download Stopped", MB_ICONEXCLAMATION, detail);
}

}  // namespace dornick
