// Formatted output: print, ?, printf, sprintf, puts, and the one routing step that every
// piece of text goes through on its way to the console, a file or the sprintf buffer.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/exec_services.h"
#include "core/object.h"

// Destinations of text output. File-table entries are 0..39; the others are pseudo numbers.
constexpr int DEST_STRING = -9999999;   // the sprintf buffer
constexpr int DEST_CONSOLE = -1;        // the console writer (trace screen, page prompt)
constexpr int DEST_ERRFILE = -2;        // the error-report file while a report is written

// The output instructions' services (svc_print, svc_qprint, svc_puts, svc_position and
// svc_clear_screen here, svc_printf and svc_sprintf in printf.cpp) are declared with the rest
// of the executor's services. `file` is the program's file number object; errors are fatal.

// Text output: routes a zero-terminated text to a destination.
void text_output(int dest, const char* text);

// The object printer used by the error report and the trace screen. Starts at column
// `col` (left margin col + 1); shows characters after small integers unless the
// destination is standard error. Returns the final column (-1 when output was cut off).
int print_object(int dest, object x, int32_t line_budget, int32_t width, int col, bool pretty);

// Writes to a destination in printf style (for the run-time services' own texts).
void dest_printf(int dest, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The stream that DEST_ERRFILE writes to (set by the error report).
void set_error_file_stream(FILE* f);

// True when text for the destination reaches the console writer.
bool dest_is_console(int dest);

// The sprintf buffer: emptied at the start of a call, taken as a sequence at its end.
void string_target_reset();
object string_target_take();

// Decimal text of an integer into out (at least 12 bytes, zero-terminated); returns its length.
int int_text(int32_t v, char* out);

// Writes one character (0..255) as text; a zero writes nothing.
void text_output_char(int dest, int ch);

// Screen text columns and rows as output sees them (80 x 25 when not a terminal).
int screen_columns();
int screen_rows();
