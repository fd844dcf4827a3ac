#pragma once
// How the log analysis commands print their numbers: text for a person, JSON for scripts.
#include <optional>
#include <string>
#include <vector>

#include "analysis/CsvTables.h"
#include "analysis/Statistics.h"
#include "analysis/Views.h"
#include "cli/Json.h"

namespace dornick::cli {

std::string StatisticsText(const std::string& path,
                           const std::vector<analysis::LogStatistics>& logs);
Json StatisticsJson(const std::vector<analysis::LogStatistics>& logs);

// A table of the cells; columns past `width` characters go on in blocks below.
std::string CellsText(const analysis::CellTable& table, int width = 80);
Json CellsJson(const analysis::CellTable& table);
using analysis::CellsCsv;
using analysis::StatisticsCsv;

// "A.ltl:3" -> the file and log 3; "A.ltl" -> the file, no log named.
struct RunSpec {
    std::string path;
    std::optional<int> log;
};
bool ParseRunSpec(const std::string& text, RunSpec& out, std::string& error);
std::string RunLabel(const std::string& path, int log);  // "ride.ltl log 2"

// Each channel's time-weighted mean in both runs and their difference.
std::string CompareMeansText(const std::vector<std::string>& labels,
                             const analysis::LogColumns& a, const analysis::LogColumns& b,
                             const std::vector<std::string>& channels);
Json CompareMeansJson(const analysis::LogColumns& a, const analysis::LogColumns& b,
                      const std::vector<std::string>& channels);

}  // namespace dornick::cli
