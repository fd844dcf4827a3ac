#pragma once
// Log memory as a Live Tuner holds it after a day's riding: a cold start and warm-up at idle
// (short records), a ride with full diagnostics, and a few throttle blips (short records).
#include <cstdint>
#include <vector>

namespace dornick::sim {

std::vector<unsigned char> RecordedRidePages(uint16_t pageSize, uint32_t seed);

}  // namespace dornick::sim
