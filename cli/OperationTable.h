#pragma once
// The library's operations as the commands run them: each one its dialog, run modally, the
// dialog's result returned. An operation this build does not have yet is empty, and its
// command says it is not available.
#include <functional>
#include <string>
#include <vector>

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
    // The lines of the console that a Yes to the ECU upgrade opens go to `console` (as for
    // `remoteConsole` below); it returns false once it has seen enough: the console ends.
    using ShowLines = std::function<bool(const std::vector<std::string>&)>;
    std::function<int(const ShowLines& console)> copyFirmwareToLiveTuner;
    std::function<int()> updateLiveTuner;
    std::function<int()> downloadLogs;
    std::function<int()> exportCsv;
    // The remote console: its lines handed to `show` after its first full refresh (an error box
    // and no lines when the Live Tuner gave none within 20 seconds), or with `watch` after every
    // one until stopped.
    // `show` returns false when nobody reads the lines any more: the watch ends.
    std::function<int(bool watch, const ShowLines& show)> remoteConsole;
};

const OperationTable& LibraryOperations();

}  // namespace dornick::cli
