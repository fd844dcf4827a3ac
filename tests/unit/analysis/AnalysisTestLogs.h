#pragma once
// A log file written from chosen fields and read back the way the analysis reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/AnalysisData.h"
#include "support/AnalysisLogs.h"
#include "support/TempDir.h"

namespace dornick::test {

struct AnalysedFile {
    TempDir dir;
    std::string path;
    analysis::AnalysisData data;

    explicit AnalysedFile(const std::vector<LogSpec>& logs, analysis::AnalysisRequest request = {},
                          uint16_t pageSize = 528) {
        const std::vector<unsigned char> bytes = LogFileBytes(logs, pageSize);
        path = dir.file("ride.ltl", std::string(bytes.begin(), bytes.end()));
        std::string error;
        EXPECT_TRUE(analysis::LoadForAnalysis(path, request, data, error)) << error;
    }
    const analysis::LogColumns& log(std::size_t i = 0) const { return data.logs.at(i); }
};

}  // namespace dornick::test
