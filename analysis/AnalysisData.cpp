/*
 * Builds AnalysisData in a fixed order. It reads the file, works out from the request which
 * columns to decode, chooses the logs, decodes them, and then evaluates the derived channels on
 * each decoded log. CheckColumnName and ColumnLabel resolve a name against the channel catalogue,
 * the time column and the derived definitions.
 */
#include "analysis/AnalysisData.h"

#include <algorithm>

#include "analysis/ChannelCatalogue.h"
#include "analysis/LogNumbers.h"

namespace dornick::analysis {

// The pointers point into `logs` and stay valid only while that vector is not reassigned or
// resized.
std::vector<const LogColumns*> AnalysisData::views() const {
    std::vector<const LogColumns*> out;
    for (const LogColumns& l : logs) out.push_back(&l);
    return out;
}

bool CheckColumnName(const std::string& name, const std::vector<DerivedChannel>& derived,
                     std::string& error) {
    if (name == kTimeColumnName || FindDecodedChannel(name)) return true;
    for (const DerivedChannel& d : derived)
        if (d.name == name) return true;
    error = "no channel \"" + name + "\" (\"dornick channels\" lists them; --define adds one)";
    return false;
}

std::string ColumnLabel(const std::string& name) {
    if (name == kTimeColumnName) return "Sample Time (s)";
    if (const ChannelInfo* c = FindDecodedChannel(name))
        return std::string(c->label) + (*c->unit ? std::string(" (") + c->unit + ")" : "");
    return name;
}

bool DecodeForAnalysis(const LoadedLogFile& file, const AnalysisRequest& request,
                       std::vector<LogColumns>& logs, std::string& error,
                       const Progress& progress) {
    ColumnMask mask;
    // No named columns means every column. In statistics-only mode the mask starts empty and gets
    // only what the derived channels read.
    if (request.columns.empty() && !request.statisticsOnly) mask.set();
    for (const std::string& name : request.columns) {
        // The first unknown name ends the decode, with its error.
        if (!CheckColumnName(name, request.derived, error)) return false;
        if (name == kTimeColumnName) mask.set(kTimeColumn);
        if (const ChannelInfo* c = FindDecodedChannel(name)) mask.set(static_cast<std::size_t>(c->index));
    }
    // The columns an expression reads are always decoded, whether asked for or not.
    mask |= ColumnsUsedBy(request.derived);
    // A derived channel has a value for every record, one that reads no channel included.
    if (!request.derived.empty()) mask.set(kTimeColumn);

    // Every log by default. A requested log must be one the file holds.
    std::vector<int> chosen = file.logs;
    if (request.log) {
        if (std::find(file.logs.begin(), file.logs.end(), *request.log) == file.logs.end()) {
            error = "the file holds no log " + std::to_string(ShownLogNumber(*request.log)) +
                    " (its logs: " + ShownLogList(file.logs) + ")";
            return false;
        }
        chosen = {*request.log};
    }
    logs.clear();  // the old columns go before the new ones are reserved
    // Sums are tallied when the statistics will be shown: all columns, or statistics alone.
    const bool tally = request.columns.empty() || request.statisticsOnly;
    logs = DecodeLogs(file, chosen, mask, tally, progress);
    // The first failing expression returns false. The logs decoded so far stay in `logs`.
    for (LogColumns& log : logs)
        if (!EvaluateDerived(request.derived, log, error)) return false;
    return true;
}

bool LoadForAnalysis(const std::string& path, const AnalysisRequest& request, AnalysisData& out,
                     std::string& error, const Progress& progress) {
    // Reset first, so a rejected file leaves `out` empty.
    out = AnalysisData{};
    if (!LoadLogFile(path, out.file)) {
        error = path + ": " + kLogFileRejected;
        return false;
    }
    return DecodeForAnalysis(out.file, request, out.logs, error, progress);
}

}  // namespace dornick::analysis
