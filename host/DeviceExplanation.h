#pragma once
// Why a device light says "not connected" when the device is there: what the host finds on
// the bus itself, next to what the library's probe answered.
#include <QString>
#include <vector>

#include "device/DeviceInventory.h"

namespace dornick::host {

// The words for a light of `kind` that the probe reported absent, from the devices seen on
// the bus; empty when no device of that kind is attached.
QString ExplainAbsent(DeviceKind kind, const std::vector<AttachedDevice>& seen);

}  // namespace dornick::host
