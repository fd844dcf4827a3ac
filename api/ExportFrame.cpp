#include "api/ExportFrame.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "platform/Trace.h"
#include "platform/devices/DeviceBus.h"
#include "platform/ui/UiBackend.h"
#include "sim/DemoWorld.h"

namespace dornick {

void SelectDevicesFromEnvironment() {
    static bool selected = false;
    if (selected) return;
    selected = true;
    const char* sim = std::getenv("DORNICK_SIMULATOR");
    if (!sim || !*sim || std::string(sim) == "0") return;
    // A bus installed by the host process (tests) stays.
    DeviceBus* installed = setDeviceBus(nullptr);
    setDeviceBus(installed ? installed : &sim::DemoWorld::instance().bus());
    // A success shown here was not had on a real device: every window says so.
    ui::setTitleNotice(kSimulatedTitleNotice);
}

namespace {

// The entry point running now, if any.
const char* g_running = nullptr;

class RunningEntry {
public:
    explicit RunningEntry(const char* entry) { g_running = entry; }
    ~RunningEntry() { g_running = nullptr; }
    RunningEntry(const RunningEntry&) = delete;
    RunningEntry& operator=(const RunningEntry&) = delete;
};

}  // namespace

int RunInFrame(int result, const std::function<void()>& operation) {
    return RunInFrame("an entry point", result, operation);
}

int RunInFrame(const char* entry, int result, const std::function<void()>& operation,
               const std::function<void()>& whileBusy) {
    if (g_running) {
        // The running operation owns the devices (an update may be between two packets); the
        // caller gets its answer at once, and a bug report the reason.
        Trace("%s called while %s runs: entry points run one at a time, so it returns at once "
              "and touches no device%s",
              entry, g_running, whileBusy ? " (the devices reported as last found)" : "");
        try {
            if (whileBusy) whileBusy();
        } catch (...) {
        }
        return result;
    }
    RunningEntry running(entry);
    try {
#ifdef DORNICK_HAVE_QT
        // People get real windows; tests and tools install their own backend over this one.
        ui::setDefaultUiBackend(ui::qtUiBackend());
#endif
        SelectDevicesFromEnvironment();
        ui::UiBackend& backend = ui::uiBackend();
        ui::UiCallScope scope(backend);
        try {
            operation();
        } catch (const std::exception& e) {
            backend.messageBox(nullptr, std::string("The operation stopped on an internal error: ") +
                                            e.what(),
                               "Error", ui::MB_ICONERROR);
        } catch (...) {
            backend.messageBox(nullptr, "The operation stopped on an internal error.", "Error",
                               ui::MB_ICONERROR);
        }
    } catch (...) {
        // Nothing may leave the library, not even from the error report.
    }
    return result;
}

}  // namespace dornick
