#include "firmware/LiveUpdateFirmwareDlg.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "device/BackupStore.h"
#include "device/DeviceInventory.h"
#include "device/LiveTunerProtocol.h"
#include "firmware/InstalledFirmware.h"
#include "platform/Trace.h"
#include "resources/ControlIds.h"

namespace dornick {

using namespace ui;

namespace {
constexpr const char* kCannotOpenTitle = "Unable to open Live Tuner firmware file:";
constexpr const char* kLoadTitle = "Unable to Load ...";
constexpr const char* kConnectFailed = "Failed to connect to Live Tuner.";
constexpr const char* kUpdateFailedTitle = "Update Failed";

// Why `image` from `path` is not sent, as the box's text and detail; nothing when it may be.
// A file without data would replace the firmware with erased memory; an image larger than
// the Live Tuner's program memory is no Live Tuner firmware, and its packets past the memory
// would be refused or wrap round onto its start.
std::optional<std::pair<std::string, std::string>> ImageRefusal(const ByteArray& image,
                                                                const std::string& path) {
    if (image.empty())
        return std::pair<std::string, std::string>("Invalid Firmware File.",
                                                   path + ": the file holds no data records.");
    if (image.size() <= static_cast<size_t>(CLiveUpdateFirmwareDlg::kImageSize)) return {};
    char detail[400];
    std::snprintf(detail, sizeof detail,
                  "%s: its image holds %zu bytes; the Live Tuner's program memory holds %d "
                  "bytes. It may be an ECU firmware file: Live Tuner firmware comes from the "
                  "Live Tuner's maker. Nothing was sent to the Live Tuner.",
                  path.c_str(), image.size(), CLiveUpdateFirmwareDlg::kImageSize);
    return std::pair<std::string, std::string>("Firmware File Too Large.", detail);
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

// "/dev/ttyACM1 (USB port 1-2)" for messages.
std::string Named(const std::string& node, const std::string& usbPort) {
    return node + " (" + UnitText(usbPort) + ")";
}
}  // namespace

CLiveUpdateFirmwareDlg::CLiveUpdateFirmwareDlg(ui::Dialog* parent, bool askForFile, UnitPort unit)
    : CFirmwareDlgBase(ids::kTemplateUpdateLiveTuner, parent),
      m_askForFile(askForFile),
      unit_(std::move(unit)) {}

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
    if (const auto refusal = ImageRefusal(image_, path_)) {
        Fail(refusal->first, kLoadTitle, MB_ICONERROR, refusal->second);
        return false;
    }
    return true;
}

std::string CLiveUpdateFirmwareDlg::StopRefusal() const {
    if (phase() != Phase::Running) return {};
    return "the Live Tuner's firmware update cannot be stopped: it runs to its end (a Live "
           "Tuner left with half its firmware would not start).";
}

bool CLiveUpdateFirmwareDlg::OnInitDialog() {
    if (!Load()) {
        m_updateStarted = 0;
        return true;
    }
    SetLine1("Starting programming mode.  Please wait..");
    // The window has no close box; what the user must not do meanwhile is said here.
    SetLine2("Do not unplug the Live Tuner until this window closes.");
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

bool CLiveUpdateFirmwareDlg::CanTellUnitApart(const std::string& node) {
    // On a known port the unit's bootloader is the one on that port.
    if (unit_ && !unit_->empty()) return true;
    std::string others;
    for (const SerialPortInfo& port : LiveTunerPortsOn(std::nullopt))
        if (port.path != node) others += (others.empty() ? "" : ", ") + port.path;
    for (const HidDeviceInfo& boot : BootloadersOn(std::nullopt))
        others += (others.empty() ? "" : ", ") + boot.path + " (a Live Tuner in its bootloader)";
    if (others.empty()) return true;
    Fail("Cannot tell which Live Tuner to update.", kUpdateFailedTitle, MB_ICONERROR,
         "The system does not say which USB port " + node +
             " hangs on, so the bootloader it restarts into could not be told from that of "
             "the other Live Tuner attached (" +
             others + "). Nothing was sent. Attach only the Live Tuner to update.");
    return false;
}

bool CLiveUpdateFirmwareDlg::RetryWhileInUse(const std::string& node, int error,
                                             const std::string& what, int timerId,
                                             unsigned periodMs) {
    if (node.empty() || !IsInUseError(error)) {
        inUseAttempts_ = 0;
        return true;
    }
    if (++inUseAttempts_ < kInUseAttempts) {
        StartStep(timerId, periodMs);
        return false;
    }
    Fail(kConnectFailed, kUpdateFailedTitle, MB_ICONERROR,
         node + " (" + what + ") " + OpenProblemAt(node, error) + ". Nothing was sent to it.");
    return false;
}

void CLiveUpdateFirmwareDlg::SwitchStep() {
    if (OpenLiveTuner(link_, unit_) == kOpened) {
        inUseAttempts_ = 0;
        if (!unit_) unit_ = link_.usbPort;
        if (!CanTellUnitApart(link_.node)) {
            link_.close();
            return;
        }
        if (SendCommand(link_, cmd::kControl, cmd::kEnterBootloader, 0, 0, {}, check_) != kLinkOk)
            Trace("the restart into the bootloader was not sent; looking for it all the same");
        link_.close();
    } else if (!RetryWhileInUse(link_.node, link_.openError,
                                "the Live Tuner on " + UnitText(link_.usbPort), kTimerSwitch,
                                kFindRetryMs)) {
        // A Live Tuner of the unit that another program holds is left alone.
        return;
    }
    // A Live Tuner already in its bootloader is not found here; the update goes on.
    StartStep(kTimerFindBootloader, kSwitchWaitMs);
}

void CLiveUpdateFirmwareDlg::FindBootloaderStep() {
    const std::vector<HidDeviceInfo> candidates = BootloadersOn(unit_);
    // Without a port to go by, a bootloader is the unit's only when it is the only one.
    if (candidates.size() > 1 && (!unit_ || unit_->empty())) {
        std::string nodes;
        for (const HidDeviceInfo& boot : candidates)
            nodes += (nodes.empty() ? "" : ", ") + Named(boot.path, boot.usbPort);
        Fail("Cannot tell which Live Tuner to update.", kUpdateFailedTitle, MB_ICONERROR,
             "More than one Live Tuner waits in its bootloader (" + nodes +
                 ") and none was chosen. Nothing was sent. Attach only the Live Tuner to "
                 "update.");
        return;
    }
    BootloaderLink& bootloader = ProcessBootloaderLink();
    if (OpenBootloader(bootloader, unit_) == kOpened) {
        if (!unit_) unit_ = bootloader.usbPort;
        inUseAttempts_ = 0;
        StartStep(kTimerPacket, kSettleMs);
        return;
    }
    if (!RetryWhileInUse(bootloader.node, bootloader.openError,
                         "the Live Tuner's bootloader on " + UnitText(bootloader.usbPort),
                         kTimerFindBootloader, kFindRetryMs))
        return;
    if (attempts_++ <= kFindAttempts - 2) {
        StartStep(kTimerFindBootloader, kFindRetryMs);
        return;
    }
    Fail(kConnectFailed, kUpdateFailedTitle, MB_ICONERROR);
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
    // The unit that was written, back on its firmware; not another Live Tuner.
    if (OpenLiveTuner(link_, unit_) == kOpened) {
        link_.close();
        Succeed("Live Tuner firmware successfully upgraded.");
        return;
    }
    if (attempts_++ <= kReturnAttempts - 2) {
        StartStep(kTimerWaitForLiveTuner, kReturnRetryMs);
        return;
    }
    Fail("Live Tuner firmware upgrade failed.", kUpdateFailedTitle, MB_ICONERROR);
}

}  // namespace dornick
