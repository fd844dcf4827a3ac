/*
 * Opens the shared library with dlopen and fills each of the ten function-pointer members by
 * looking up its exported name. A name the library lacks leaves that member null instead of
 * failing the load. entryPointCount then counts the non-null members. Callers test a member for
 * null before calling it, and load must have succeeded first.
 */
#include "DornickLibrary.h"

#include <dlfcn.h>

namespace dornick::host {

namespace {
template <typename F>
void resolve(void* handle, const char* name, F& out) {
    // dlsym gives null for a name that is not exported, and the cast keeps that null, so an absent
    // export is just an empty pointer.
    out = reinterpret_cast<F>(dlsym(handle, name));
}
}  // namespace

bool DornickLibrary::load(const std::string& path, std::string& error) {
    path_ = path;
    // RTLD_NOW resolves the library's own undefined symbols here, so a missing dependency fails
    // the load instead of a later call; RTLD_LOCAL keeps its symbols out of the global lookup.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        // dlerror can return null, so a fixed message fills the error in that case.
        error = why ? why : "the library could not be loaded";
        return false;
    }
    resolve(handle_, "WriteMapToPod", writeMapToPod);
    resolve(handle_, "WriteMapToLiveTuner", writeMapToLiveTuner);
    resolve(handle_, "WriteFlash", writeFlash);
    resolve(handle_, "WriteFlashLiveTuner", writeFlashLiveTuner);
    resolve(handle_, "LiveUpdateFirmware", liveUpdateFirmware);
    resolve(handle_, "LiveRemoteAccess", liveRemoteAccess);
    resolve(handle_, "LiveDownloadLogs", liveDownloadLogs);
    resolve(handle_, "LivePlaybackData", livePlaybackData);
    resolve(handle_, "ExportLiveTunerLog", exportLiveTunerLog);
    resolve(handle_, "CheckUSBConnected", checkUSBConnected);
    return true;
}

int DornickLibrary::entryPointCount() const {
    const void* all[] = {
        reinterpret_cast<void*>(writeMapToPod),      reinterpret_cast<void*>(writeMapToLiveTuner),
        reinterpret_cast<void*>(writeFlash),         reinterpret_cast<void*>(writeFlashLiveTuner),
        reinterpret_cast<void*>(liveUpdateFirmware), reinterpret_cast<void*>(liveRemoteAccess),
        reinterpret_cast<void*>(liveDownloadLogs),   reinterpret_cast<void*>(livePlaybackData),
        reinterpret_cast<void*>(exportLiveTunerLog), reinterpret_cast<void*>(checkUSBConnected)};
    int n = 0;
    // Each non-null pointer adds 1 as a bool, so a library with seven of the ten exports gives 7.
    for (const void* p : all) n += p != nullptr;
    return n;
}

}  // namespace dornick::host
