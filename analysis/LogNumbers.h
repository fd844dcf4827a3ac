#pragma once
// Logs as a user reads their numbers: from 1, as the playback window lists them and log-info
// shows them. The file's pages and the CSV export count from 0.
#include <string>
#include <vector>

namespace dornick::analysis {

inline int ShownLogNumber(int logNumber) { return logNumber + 1; }
inline int LogNumberShown(int shown) { return shown - 1; }

// "1, 2, 5": the shown numbers of these logs.
inline std::string ShownLogList(const std::vector<int>& logNumbers) {
    std::string list;
    for (int n : logNumbers) list += (list.empty() ? "" : ", ") + std::to_string(ShownLogNumber(n));
    return list;
}

}  // namespace dornick::analysis
