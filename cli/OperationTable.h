#pragma once
// The library's operations as the commands run them: each one its dialog, run modally, the
// dialog's result returned. An operation this build does not have yet is empty, and its
// command says it is not available.
#include <functional>
#include <string>

#include "device/LiveTunerProtocol.h"

namespace dornick::cli {

struct MapInput {
    ByteArray bytes;
    std::string name;
};

struct OperationTable {
    std::function<int(const MapInput&)> writeMapToPod;
    std::function<int(const MapInput&)> writeMapToLiveTuner;
    std::function<int()> flashThroughPod;
    std::function<int()> copyFirmwareToLiveTuner;
    std::function<int()> updateLiveTuner;
    std::function<int()> downloadLogs;
    std::function<int()> exportCsv;
    // The remote console; `watch`: its lines until stopped, otherwise once.
    std::function<int(bool watch)> remoteConsole;
};

const OperationTable& LibraryOperations();

}  // namespace dornick::cli
