#include "analysis/NiceScale.h"

#include <cmath>

namespace dornick::analysis {

double NiceStep(double range, int parts) {
    if (!(range > 0) || parts < 1) return 1.0;
    const double raw = range / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw * (1 - 1e-9)) return m * power;
    return 10.0 * power;
}

std::vector<double> EdgesCovering(double low, double high, double step) {
    std::vector<double> edges;
    if (!(step > 0) || !std::isfinite(low) || !std::isfinite(high)) return edges;
    const double first = std::floor(low / step) * step;
    // Counted, not summed, so that 0.1 steps do not drift. A value on the last edge belongs
    // to the last bin: no bin is added for it alone.
    const long count = std::max(1L, static_cast<long>(std::ceil((high - first) / step - 1e-9)));
    for (long i = 0; i <= count; ++i) edges.push_back(first + static_cast<double>(i) * step);
    return edges;
}

bool FiniteRange(const float* values, std::size_t n, double& low, double& high) {
    bool any = false;
    float lo = 0, hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float v = values[i];
        if (!std::isfinite(v)) continue;
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
    }
    low = lo;
    high = hi;
    return any;
}

}  // namespace dornick::analysis
