// The circular trace file of trace level 3: every traced line is appended to "ctrace.out" as
// one 79-byte line followed by an end block, and the file wraps to its start every 500 lines,
// so it always holds the newest lines with the end marker right after the newest one.
#pragma once
#include <cstdint>

// svc_trace_file_line (an executor service, defined here) writes the traced line `line` (a
// line-table index) as "name:number<tab>text".

// Writes one line of text to the trace file (opened on first use; nothing is written when
// it cannot be created) and remembers it for the simple error report.
void trace_file_write(const char* text);

// Forgets the open file and the line count (a fresh run of the tests).
void trace_file_reset();
