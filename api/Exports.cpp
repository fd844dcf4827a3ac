// The library's exported entry points: plain C names, nothing else leaves the library.
#include "api/Operations.h"

// extern "C" keeps each entry point's name unmangled, and default visibility exports it from the
// shared library. Each function only forwards to its namesake in dornick::api, which runs it
// inside the common frame.
#define DORNICK_EXPORT extern "C" __attribute__((visibility("default")))

// The map goes to the operation by reference, and the name, taken by value, is moved on.
DORNICK_EXPORT int WriteMapToLiveTuner(CByteArray& map, CString name) {
    return dornick::api::WriteMapToLiveTuner(map, std::move(name));
}

DORNICK_EXPORT int LiveDownloadLogs(void) {
    return dornick::api::LiveDownloadLogs();
}

DORNICK_EXPORT int WriteMapToPod(CByteArray& map, CString name) {
    return dornick::api::WriteMapToPod(map, std::move(name));
}

DORNICK_EXPORT int WriteFlash(void) {
    return dornick::api::WriteFlash();
}

DORNICK_EXPORT int WriteFlashLiveTuner(void) {
    return dornick::api::WriteFlashLiveTuner();
}

DORNICK_EXPORT int LiveRemoteAccess(void) {
    return dornick::api::LiveRemoteAccess();
}

DORNICK_EXPORT int LiveUpdateFirmware(void) {
    return dornick::api::LiveUpdateFirmware();
}

// The three pointers are passed on as they are. A null one is passed over by the probe and by the
// last-found answer.
DORNICK_EXPORT int CheckUSBConnected(int* podConnected, int* liveTunerConnected,
                                     int* bootloaderConnected) {
    return dornick::api::CheckUSBConnected(podConnected, liveTunerConnected, bootloaderConnected);
}

DORNICK_EXPORT int LivePlaybackData(void) {
    return dornick::api::LivePlaybackData();
}

DORNICK_EXPORT int ExportLiveTunerLog(void) {
    return dornick::api::ExportLiveTunerLog();
}
