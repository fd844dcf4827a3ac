#pragma once
// What the user reads for a channel or a status bit: the graph source names, the CSV column
// headers and the indicator labels.
#include <cstdint>

#include "device/LogRecord.h"
#include "logdata/Channels.h"

namespace dornick {

// Indicator label / CSV column header for a single status bit; null for 0 or several bits.
const char* StatusBitLabel(uint8_t bit);

// Graph source name and CSV column header of a channel 1-24; null otherwise.
const char* ChannelGraphName(int channel);
const char* ChannelCsvHeader(int channel);

}  // namespace dornick
