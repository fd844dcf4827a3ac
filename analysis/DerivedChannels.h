#pragma once
// Channels the user defines over the decoded ones: "lambda = analog1 / 14.7",
// "load = map * tps / 100". Names in an expression are the channel names with "_" for "-"
// (lean_ve), and derived channels defined before.
#include <cstddef>
#include <string>
#include <vector>

#include "analysis/LogColumns.h"

namespace dornick::analysis {

struct DerivedChannel {
    std::string name;
    std::string expression;
};

// Why a definition was refused: where (0-based, in the text as given) and what.
struct DefinitionError {
    std::size_t position = 0;
    std::string reason;
    std::string message() const;  // "at character 12: Unexpected token ..."
};

// Reads "name = expression" and checks the expression against the channel names and the
// channels in `earlier`. False, with `error` filled, when the name or the expression is wrong.
bool ParseDerivedChannel(const std::string& text, const std::vector<DerivedChannel>& earlier,
                         DerivedChannel& out, DefinitionError& error);

// The decoded channels the definitions read (by ChannelIndex), for DecodeForAnalysis.
ColumnMask ColumnsUsedBy(const std::vector<DerivedChannel>& definitions);

// Appends each definition's column to `log.derived`, in order. A value the expression cannot
// give (a division by zero, a channel the log's records do not carry) is NaN: the views leave
// it out. False, with `error`, when an expression cannot be evaluated at all.
bool EvaluateDerived(const std::vector<DerivedChannel>& definitions, LogColumns& log,
                     std::string& error);

}  // namespace dornick::analysis
