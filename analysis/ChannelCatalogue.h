#pragma once
// The decoded channels by the short names the command line and the derived channels use
// ("rpm", "tps", "lean-ve"), with their labels, units and the bands their time is counted in.
#include <string>
#include <string_view>
#include <vector>

namespace dornick::analysis {

struct ChannelInfo {
    int index;          // ChannelIndex
    const char* name;   // short, stable: "rpm", "lean-ve"
    const char* label;  // the graph source name: "RPM", "Lean VE"
    const char* unit;   // "rpm", "%", "kPa"; "" for none
    bool fullOnly;      // carried by full records only
    bool integral;      // whole numbers only
    // Where the bands the statistics count time in meet: below the first edge, between two
    // edges, at or above the last.
    std::vector<double> bandEdges;
};

// The 24 decoded channels in ChannelIndex order.
const std::vector<ChannelInfo>& DecodedChannels();

// A channel by its short name; "-" and "_" are the same ("lean_ve" is how an expression
// writes "lean-ve"). Null when there is none.
const ChannelInfo* FindDecodedChannel(std::string_view name);

// The name as an expression spells it: "lean-ve" -> "lean_ve".
std::string ExpressionName(std::string_view name);

}  // namespace dornick::analysis
