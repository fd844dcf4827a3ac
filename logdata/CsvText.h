#pragma once
// The CSV text of a log file: per log its ECU type line, its firmware line and the 34-column
// header, then one row per valid record. Lines end with "\n"; nothing is quoted.
#include <string>

#include "logdata/DecodedSample.h"

namespace dornick {

// The calibration the CSV is decoded with: both inputs in plain volts.
inline constexpr AnalogCalibration kCsvCalibration{0.0f, 5.0f, 0.0f, 5.0f};

// The 34 column names, ending with "Error Codes" and the line end.
const std::string& CsvHeaderLine();

// The three lines that open a log, from the sample of its first record.
void AppendCsvLogHeading(std::string& out, const DecodedSample& first);

// The row of one decoded record of log `logNumber` (first log 0).
void AppendCsvRow(std::string& out, int logNumber, const DecodedSample& sample);

}  // namespace dornick
