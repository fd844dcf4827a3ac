#pragma once
// Sets a serial line to any baud rate (256000 is not one of the classic Bxxx rates). Kept apart
// because the kernel's termios2 header cannot be included together with <termios.h>.

namespace dornick {

// Applies `baud` to input and output of the tty `fd`; false when the driver refused.
bool SetSerialBaudRate(int fd, unsigned baud);

}  // namespace dornick
