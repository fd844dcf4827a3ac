#pragma once
// The output baud rate a tty is set to, as any rate (termios2).
namespace dornick::test {
// 0 when it cannot be read.
unsigned ReadLineSpeed(int fd);
}  // namespace dornick::test
