#pragma once
// The views as CSV text, for a spreadsheet: the same numbers the pictures show. Lines end in
// "\n", fields are separated by commas; names and labels hold no comma.
#include <string>
#include <vector>

#include "analysis/Statistics.h"
#include "analysis/Views.h"

namespace dornick::analysis {

// One row per log and channel; the time in the bands as "low..high=seconds" items.
std::string StatisticsCsv(const std::vector<LogStatistics>& logs);
// One row per bin.
std::string HistogramCsv(const Histogram& histogram, const std::string& channel);
// One row per cell the engine visited: its edges, seconds, samples and value.
std::string CellsCsv(const CellTable& table);
// One row per sample: log, time and the named columns.
std::string SamplesCsv(const std::vector<const LogColumns*>& logs,
                       const std::vector<std::string>& columns);

// "%.*f" without the locale's say.
std::string Fixed(double value, int decimals);

}  // namespace dornick::analysis
