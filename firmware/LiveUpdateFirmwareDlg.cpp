#include "firmware/LiveUpdateFirmwareDlg.h"

#include <cstdio>

#include "device/BackupStore.h"
#include "device/LiveTunerProtocol.h"
#include "firmware/InstalledFirmware.h"
#include "platform/Trace.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;

namespace {
constexpr const char* kCannotOpenTitle = "Unable to open Live Tuner firmware file:";
constexpr const char* kLoadTitle = "Unable to Load ...";

// Why `image` is not sent, or nothing when it may be. A file without data would replace the
// firmware with erased memory; offsets past 65535 do not fit the packet's 16-bit field and
// would wrap round onto the start of the firmware.
std::string ImageRefusal(const ByteArray& image) {
    if (image.empty()) return "Invalid Firmware File.";
    if (image.size() <= kMaxBootloaderImage) return {};
    char text[200];
    std::snprintf(text, sizeof text,
                  "Firmware File Too Large.\nIts image holds %zu bytes; the Live Tuner's "
                  "bootloader takes %zu bytes (%zu KiB) at most.",
                  image.size(), kMaxBootloaderImage, kMaxBootloaderImage / 1024);
    return text;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}
}  // namespace

CLiveUpdateFirmwareDlg::CLiveUpdateFirmwareDlg(ui::Dialog* parent, bool askForFile)
    : CFirmwareDlgBase(ids::kTemplateUpdateLiveTuner, parent), m_askForFile(askForFile) {}

CLiveUpdateFirmwareDlg::~CLiveUpdateFirmwareDlg() {
    // No handle outlives the call: the bootloader is closed also after a failed packet.
    ProcessBootloaderLink().close();
}

bool CLiveUpdateFirmwareDlg::Load() {
    path_.clear();
    std::string shown;
    if (m_askForFile) {
        if (!ChooseFirmwareFile(entry::kFirmwareLiveTuner, path_)) return false;
        shown = path_;
    } else if (std::optional<std::string> installed = FindInstalledLiveTunerFirmware()) {
        path_ = *installed;
        shown = path_;
    } else {
        // Nothing installed: the box names every place looked at.
        shown = Lines(InstalledFirmwareCandidates());
        if (shown.empty()) shown = "XDG_DATA_DIRS names no folder to look in.";
    }
    FirmwareFileProblem problem;
    const FirmwareFileStatus status = path_.empty()
                                          ? FirmwareFileStatus::CannotOpen
                                          : ReadFirmwareFile(path_, false, image_, &problem);
    switch (status) {
        case FirmwareFileStatus::Ok:
            break;
        case FirmwareFileStatus::Invalid:
            Fail("Invalid Firmware File.", kLoadTitle, MB_ICONERROR,
                 FirmwareProblemText(path_, problem));
            return false;
        case FirmwareFileStatus::CannotOpen:
        case FirmwareFileStatus::CannotRead:
            Fail(shown, kCannotOpenTitle, MB_ICONERROR);
            return false;
    }
    // The whole file is read and judged before the Live Tuner is told anything.
    if (const std::string refusal = ImageRefusal(image_); !refusal.empty()) {
        Fail(refusal, kLoadTitle, MB_ICONERROR);
        return false;
    }
    return true;
}

bool CLiveUpdateFirmwareDlg::OnInitDialog() {
    if (!Load()) {
        m_updateStarted = 0;
        return true;
    }
    SetLine1("Starting programming mode.  Please wait..");
    if (image_.size() < static_cast<size_t>(kImageSize)) image_.resize(kImageSize, 0xFF);
    imageSize_ = static_cast<int32_t>(image_.size());
    attempts_ = 0;
    check_ = 0xFFFF;
    offset_ = 0;
    packetWaitMs_ = kFirstPacketWaitMs;
    SetProgressRange(imageSize_ - 1);
    SetProgress(0);
    BeginTransfer();
    StartStep(kTimerSwitch, 1);
    m_updateStarted = 1;
    return true;
}

void CLiveUpdateFirmwareDlg::OnStep(int timerId) {
    switch (timerId) {
        case kTimerSwitch:
            return SwitchStep();
        case kTimerFindBootloader:
            return FindBootloaderStep();
        case kTimerPacket:
            return PacketStep();
        case kTimerRestart:
            return RestartStep();
        case kTimerWaitForLiveTuner:
            return WaitForLiveTunerStep();
    }
}

void CLiveUpdateFirmwareDlg::SwitchStep() {
    // A Live Tuner already in its bootloader is not found here; the update goes on.
    if (OpenLiveTuner(link_) == kOpened) {
        if (SendCommand(link_, cmd::kControl, cmd::kEnterBootloader, 0, 0, {}, check_) != kLinkOk)
            Trace("the restart into the bootloader was not sent; looking for it all the same");
        link_.close();
    }
    StartStep(kTimerFindBootloader, kSwitchWaitMs);
}

void CLiveUpdateFirmwareDlg::FindBootloaderStep() {
    if (OpenBootloader(ProcessBootloaderLink()) == kOpened) {
        StartStep(kTimerPacket, kSettleMs);
        return;
    }
    if (attempts_++ <= kFindAttempts - 2) {
        StartStep(kTimerFindBootloader, kFindRetryMs);
        return;
    }
    Fail("Failed to connect to Live Tuner.", "Update Failed", MB_ICONERROR);
}

void CLiveUpdateFirmwareDlg::PacketStep() {
    SetLine1("Programming Live Tuner ...");
    SetProgress(offset_);
    BootloaderLink& bootloader = ProcessBootloaderLink();
    // After a packet that did not go through nothing more is sent: the dialog ends here.
    if (!bootloader.isOpen() ||
        WriteBootloaderReport(bootloader, MakeDataPacket(image_, static_cast<size_t>(offset_)),
                              packetWaitMs_) != kReportSent) {
        Fail("Error programming firmware file.", "Failed", MB_ICONERROR);
        return;
    }
    offset_ += static_cast<int32_t>(kBootloaderPacketData);
    packetWaitMs_ = kPacketWaitMs;
    StartStep(offset_ < imageSize_ ? kTimerPacket : kTimerRestart, 1);
}

void CLiveUpdateFirmwareDlg::RestartStep() {
    SetLine1("Rebooting Live Tuner ...");
    BootloaderLink& bootloader = ProcessBootloaderLink();
    if (bootloader.isOpen()) {
        // Whether the end packet went through shows in whether the Live Tuner comes back.
        if (WriteBootloaderReport(bootloader, MakeEndPacket(), kEndPacketWaitMs) != kReportSent)
            Trace("the end packet was not taken");
        bootloader.close();
    }
    attempts_ = 0;
    StartStep(kTimerWaitForLiveTuner, kRebootWaitMs);
}

void CLiveUpdateFirmwareDlg::WaitForLiveTunerStep() {
    if (OpenLiveTuner(link_) == kOpened) {
        link_.close();
        Succeed("Live Tuner firmware successfully upgraded.");
        return;
    }
    if (attempts_++ <= kReturnAttempts - 2) {
        StartStep(kTimerWaitForLiveTuner, kReturnRetryMs);
        return;
    }
    Fail("Live Tuner firmware upgrade failed.", "Update Failed", MB_ICONERROR);
}

}  // namespace dornick
