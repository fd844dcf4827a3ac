#pragma once
// Which program holds a device node that would not open for us: for the message that says
// "in use by another program", so that the user knows which one to close.
#include <optional>
#include <string>

namespace dornick {

// "name (process N)" of the process that locked `node` (from the kernel's lock table), or
// failing that of those that have it open ("a (process 1), b (process 2)"); nothing when
// neither can be seen (a process of another user, for one).
std::optional<std::string> DescribeDeviceHolder(const std::string& node);

}  // namespace dornick
