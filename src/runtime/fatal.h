// The single exits of a run: the fatal-error routine and the common exit routine.
#pragma once
#include <cstdint>

// Formats the message (printf-style), writes the error report and ends the run; never returns.
[[noreturn]] void run_fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Ends the run with the given status: shows warnings, writes reports, flushes all output.
[[noreturn]] void run_exit(int code);
