// The remote access console: the Live Tuner's and the ECU's state lines, the log usage bar, the
// command buttons in two rows and the full-diagnostics box.
#include "resources/ControlIds.h"
#include "resources/Templates.h"

namespace dornick::templates {

DialogTemplate RemoteAccess() {
    using namespace ids::remote;
    using K = ControlKind;
    constexpr int kLeft = 12, kWidth = 370, kLine = 9, kPitch = 13;
    // Four buttons a row, spread over the width.
    constexpr int kButtonW = 86, kButtonH = 16, kButtonStep = 95;
    auto line = [&](int id, int row) {
        return ControlTemplate{id, K::Static, "", kLeft, 10 + kPitch * row, kWidth, kLine};
    };
    auto button = [&](int id, const char* text, int column, int y) {
        return ControlTemplate{id, K::PushButton, text,    kLeft + 1 + kButtonStep * column,
                               y,  kButtonW,      kButtonH};
    };
    return {ids::kTemplateRemoteAccess,
            "Live Tuner Remote Access",
            394,
            225,
            CloseBox,
            "MS Sans Serif",
            {
                line(kStateLine, 0),
                line(kFirmwareVersionLine, 1),
                line(kEcuTypeLine, 2),
                line(kEcuFirmwareLine, 3),
                line(kEcuErrorLine, 4),
                line(kMapNameLine, 5),
                line(kEcuFirmwareNameLine, 6),
                {kLogUsageLine, K::Static, "", kLeft, 104, kWidth, kLine},
                {kLogUsageBar, K::ProgressBar, "", kLeft, 116, kWidth, 10},
                button(kStartLogging, "Start Logging", 0, 142),
                button(kStopLogging, "Stop Logging", 1, 142),
                button(kDownloadLogs, "Download Logs", 2, 142),
                button(kRemoteButtonPress, "Remote Button Press", 3, 142),
                button(kDeleteLogs, "Delete All Logs", 0, 164),
                button(kFormatMemory, "Format Live Tuner", 1, 164),
                button(kEcuFirmwareUpdate, "ECU Firmware Update", 2, 164),
                button(kIscCalibration, "ECU ISC Calibration", 3, 164),
                {kFullDiagnostics, K::CheckBox, "Log Contains Full Diagnostics", kLeft + 1, 194,
                 160, 10},
                // Two lines: what to do next may need them.
                {kNoticeLine, K::Static, "", kLeft, 206, kWidth, 17},
            }};
}

}  // namespace dornick::templates
