#pragma once
// Dornick: the entry points of libdornick.so. Nine of them each run one whole operation as a
// modal dialog of the library's own and return a fixed value; CheckUSBConnected reports which
// devices are attached. Call them from the host's user-interface thread, one at a time.
//
// The host must use the same C++ standard library as the library (the map and the name are
// passed as standard containers).
#include <string>
#include <vector>

using CByteArray = std::vector<unsigned char>;
using CString = std::string;

extern "C" {

// Writes `map` (1 to 2048 bytes) into the pod. Always 1.
int WriteMapToPod(CByteArray& map, CString name);
// Writes `map` (1 to 2048 bytes) and its name into the Live Tuner. Always 1.
int WriteMapToLiveTuner(CByteArray& map, CString name);
// Flashes an ECU firmware file (chosen by the user) into the ECU through the pod. Always 1.
int WriteFlash(void);
// Copies an ECU firmware file (chosen by the user) into the Live Tuner. Always 1.
int WriteFlashLiveTuner(void);
// Replaces the Live Tuner's own firmware with a file chosen by the user. Always 1.
int LiveUpdateFirmware(void);
// The remote access console of the Live Tuner and the ECU. Always 1.
int LiveRemoteAccess(void);
// Downloads the Live Tuner's logs into a .ltl file chosen by the user. Always 1.
int LiveDownloadLogs(void);
// Live data from the Live Tuner, or playback of a .ltl file. Always 1.
int LivePlaybackData(void);
// Exports a .ltl file as CSV text. Always 1.
int ExportLiveTunerLog(void);
// Writes 1 or 0 into each of the three flags for the pod, the Live Tuner and its bootloader;
// may first run the Live Tuner's automatic firmware update. Always 0.
int CheckUSBConnected(int* podConnected, int* liveTunerConnected, int* bootloaderConnected);

}  // extern "C"
