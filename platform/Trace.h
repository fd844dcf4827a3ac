#pragma once
// Opt-in diagnostics for bug reports. With DORNICK_TRACE set ("1" or "stderr": the standard
// error stream; anything else: a file path, appended to) the library writes one line per step
// that failed and why, with the errno where there is one. Without it nothing is written and a
// trace call costs one test of a flag.
#include <cerrno>

namespace dornick {

bool TraceEnabled();

// One line, printf-style; a time stamp and "dornick: " are put in front.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "<what>: <strerror(error)> (errno <error>)".
void TraceErrno(const char* what, int error = errno);

// Reads DORNICK_TRACE again (tests change it).
void ResetTrace();

}  // namespace dornick
