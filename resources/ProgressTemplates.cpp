// The small progress dialogs: two status lines, a progress bar and, where the operation can be
// stopped, a Cancel button.
#include "resources/ControlIds.h"
#include "resources/Templates.h"

namespace dornick::templates {

namespace {
// Every progress dialog uses this font face.
constexpr const char* kFont = "MS Sans Serif";

// Each control is inset 14 units on both sides, hence width - 28. The rows sit at y 18, 36 and 62.
// With `cancel` a 50-wide button is centred: for width 450 it starts at (450 - 50) / 2 = 200.
std::vector<ControlTemplate> progressControls(int width, bool cancel) {
    std::vector<ControlTemplate> c = {
        {ids::kStatusLine1, ControlKind::Static, "", 14, 18, width - 28, 10},
        {ids::kStatusLine2, ControlKind::Static, "", 14, 36, width - 28, 10},
        {ids::kProgress, ControlKind::ProgressBar, "", 14, 62, width - 28, 14},
    };
    if (cancel)
        c.push_back({ids::kCancel, ControlKind::PushButton, "Cancel", (width - 50) / 2, 100, 50,
                     14});
    return c;
}
}  // namespace

// ProgramMap, UpdateLiveTuner and ExportLog get no Cancel button. FlashFirmware and DownloadLogs
// get one and are drawn 450 wide.
DialogTemplate ProgramMap() {
    return {ids::kTemplateProgramMap, "Uploading ECU Map", 394, 140, DialogPlain, kFont,
            progressControls(394, false)};
}

DialogTemplate FlashFirmware() {
    return {ids::kTemplateFlashFirmware, "Uploading ECU Firmware", 450, 140, DialogPlain, kFont,
            progressControls(450, true)};
}

DialogTemplate UpdateLiveTuner() {
    return {ids::kTemplateUpdateLiveTuner, "Updating Live Tuner Firmware", 450, 140, DialogPlain,
            kFont, progressControls(450, false)};
}

DialogTemplate DownloadLogs() {
    return {ids::kTemplateDownloadLogs, "Downloading Live Tuner Log Files", 450, 140, DialogPlain,
            kFont, progressControls(450, true)};
}

DialogTemplate ExportLog() {
    return {ids::kTemplateExportLog, "Exporting Log", 394, 140, DialogPlain, kFont,
            progressControls(394, false)};
}

}  // namespace dornick::templates
