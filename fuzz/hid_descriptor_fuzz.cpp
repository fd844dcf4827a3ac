// Report descriptors come from whatever device is plugged in: the parser must stay within the
// data and never overflow, whatever the bytes say.
#include <cstddef>
#include <cstdint>

#include "platform/devices/linux/HidReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)dornick::ParseHidReportDescriptor(data, size);
    return 0;
}
