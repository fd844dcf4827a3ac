#pragma once
// The frame every entry point runs in: the user interface is made ready (and left as the host
// had it), the devices are chosen (simulated ones only when DORNICK_SIMULATOR is set), the
// operation runs, and nothing thrown inside leaves the library.
#include <functional>

namespace dornick {

// Added to every dialog title while the devices are simulated.
inline constexpr const char* kSimulatedTitleNotice = " (simulated devices)";

// Runs `operation` inside the frame and returns `result` whatever happens.
int RunInFrame(int result, const std::function<void()>& operation);
// The same for the entry point `entry`. Entry points run one at a time: one called while
// another runs (a host's timer firing inside an operation's window) touches no device and
// shows nothing; `whileBusy` runs instead (when given), the trace says why, and `result` is
// returned at once.
int RunInFrame(const char* entry, int result, const std::function<void()>& operation,
               const std::function<void()>& whileBusy = {});

// Installs the simulated devices when DORNICK_SIMULATOR is set (once per process).
void SelectDevicesFromEnvironment();

}  // namespace dornick
