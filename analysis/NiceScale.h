#pragma once
// Round numbers for axes, bins and bands: steps of 1, 2 or 5 times a power of ten.
#include <cstddef>
#include <vector>

namespace dornick::analysis {

// The round step nearest above range / parts.
double NiceStep(double range, int parts);

// Edges from a round number at or below `low` to the first at or above `high`, `step` apart
// (at least one bin: low == high gives [low, low + step]).
std::vector<double> EdgesCovering(double low, double high, double step);

// The finite minimum and maximum of `values`; false when there is none.
bool FiniteRange(const float* values, std::size_t n, double& low, double& high);

}  // namespace dornick::analysis
