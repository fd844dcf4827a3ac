#pragma once
// The operations behind the entry points, each inside the common frame. The exported C names
// forward here; tests call these directly.
#include "dornick/Dornick.h"

namespace dornick::api {

int WriteMapToPod(CByteArray& map, CString name);
int WriteMapToLiveTuner(CByteArray& map, CString name);
int WriteFlash();
int WriteFlashLiveTuner();
int LiveUpdateFirmware();
int LiveRemoteAccess();
int LiveDownloadLogs();
int LivePlaybackData();
int ExportLiveTunerLog();
int CheckUSBConnected(int* podConnected, int* liveTunerConnected, int* bootloaderConnected);

}  // namespace dornick::api
