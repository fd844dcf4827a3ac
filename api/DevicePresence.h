#pragma once
// The presence probe behind CheckUSBConnected: which of the pod, the Live Tuner and its
// bootloader are attached. A Live Tuner on other firmware than the current one, or one that
// sits in its bootloader, first gets the automatic firmware update (the installed firmware
// file, no questions), once per call while updates are allowed.
namespace dornick::api {

// Non-zero while the probe may start the automatic update. Once an automatic update failed to
// start (its firmware file could not be loaded), it is 0 for the rest of the process, and the
// Live Tuner and its bootloader are reported absent from then on.
extern int g_updateAllowed;

// The probe's memory back as a freshly loaded library has it: updates allowed, no unit left
// alone.
void ResetProbeMemory();

// The probe itself; CheckUSBConnected runs it inside the frame. Each flag is written with 1
// or 0; a null pointer is passed over. Shows nothing of its own.
void ProbeDevices(int* podConnected, int* liveTunerConnected, int* bootloaderConnected);

// The flags as the probe last found them (all 0 before it first looked), touching no device:
// the answer to a CheckUSBConnected that comes while another entry point runs. A probe that
// runs the automatic update has found them once it starts the update.
void LastFoundDevices(int* podConnected, int* liveTunerConnected, int* bootloaderConnected);

}  // namespace dornick::api
