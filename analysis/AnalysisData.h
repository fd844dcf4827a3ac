#pragma once
// What a view needs from a file: the file read, the logs chosen decoded into the columns asked
// for, and the derived channels computed over them.
#include <optional>
#include <string>
#include <vector>

#include "analysis/DerivedChannels.h"
#include "analysis/LogColumns.h"

namespace dornick::analysis {

struct AnalysisRequest {
    std::optional<int> log;  // none: every log of the file
    // The columns the views read; empty: every decoded channel, with the statistics' sums.
    std::vector<std::string> columns;
    // The statistics alone: their sums, and no column but those the derived channels need.
    bool statisticsOnly = false;
    std::vector<DerivedChannel> derived;
};

struct AnalysisData {
    LoadedLogFile file;
    std::vector<LogColumns> logs;
    std::vector<const LogColumns*> views() const;
};

// False, with `error`, for a name that is neither a channel, "time", nor a derived channel.
bool CheckColumnName(const std::string& name, const std::vector<DerivedChannel>& derived,
                     std::string& error);

// "Throttle Position Sensor (%)"; a derived channel's own name.
std::string ColumnLabel(const std::string& name);

// Reads `path` and decodes what `request` asks for. False, with `error`: a file the log readers
// reject, a log the file does not hold, a name that is no channel, an expression that fails.
bool LoadForAnalysis(const std::string& path, const AnalysisRequest& request, AnalysisData& out,
                     std::string& error, const Progress& progress = {});

// The same on a file already read.
bool DecodeForAnalysis(const LoadedLogFile& file, const AnalysisRequest& request,
                       std::vector<LogColumns>& logs, std::string& error,
                       const Progress& progress = {});

}  // namespace dornick::analysis
