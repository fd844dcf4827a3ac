#pragma once
// One function per dialog template; AllDialogTemplates() collects them.
#include "resources/DialogTemplate.h"

namespace dornick::templates {

DialogTemplate ProgramMap();          // 4000
DialogTemplate FlashFirmware();       // 4001
DialogTemplate UpdateLiveTuner();     // 4002
DialogTemplate RemoteAccess();        // 4003
DialogTemplate Playback();            // 4004
DialogTemplate DownloadLogs();        // 4005
DialogTemplate ExportLog();           // 4006
DialogTemplate Graph();               // 4007

}  // namespace dornick::templates
