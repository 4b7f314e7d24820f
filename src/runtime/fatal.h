// The single exits of a run: the fatal-error routine and the common exit routine, the
// error routines built on them, and the settings that shape the report.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "core/symbol_record.h"

// Formats the message (printf-style), writes the error report and ends the run; never returns.
// While the executor runs (`executing`) the report is the traceback in the error file,
// otherwise the simple report.
[[noreturn]] void run_fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Ends the run with the given status: shows warnings, writes reports, flushes all output.
[[noreturn]] void run_exit(int code);

// Type-check failure of the variable `var`: the traceback report whose first lines show
// type_check_prefix, the variable's name and its value.
[[noreturn]] void run_type_check_failure(SymRec* var);

// The traceback report is chosen while the executor runs (`executing`) or while this flag is
// set; run_exit clears both.
extern bool traceback_flag;

// Set on every path into run_exit; call-backs into the program return 0 while set.
extern bool exiting_flag;

// The text put before a type-check failure: "\ntype_check failure, " at start-up; the
// executor switches it (directly or with use_sequence_type_check_prefix) when a type
// routine returned a sequence.
extern const char* type_check_prefix;
void use_sequence_type_check_prefix();

// Error routines with their fixed messages.
[[noreturn]] void subscript_read_error(object sub, int32_t length);
[[noreturn]] void subscript_assign_error(object sub, int32_t length);
[[noreturn]] void atom_subscript_assign_error();
[[noreturn]] void sequence_subscript_assign_error();
[[noreturn]] void no_value_error(const char* name);
[[noreturn]] void condition_error();
[[noreturn]] void int_expected_error();
[[noreturn]] void address_expected_error(const char* name);
[[noreturn]] void not_supported_error(const char* what);
// Math error handler: kind 1 domain, 2 singularity, 3 overflow, 4 underflow, 5/6 loss of
// significance, other internal.
[[noreturn]] void math_error(int kind);
const char* math_error_kind(int kind);

// machine_proc settings of the report.
void set_crash_message(object x);         // code 37: an atom or {} clears
void set_error_file_name(object x);       // code 57: sequence of characters
object register_crash_routine(object id); // code 66: returns 1
const char* error_file_name();
const char* crash_message();              // nullptr when none is set
bool crash_routines_started();

// The text most recently written to the trace file (trace level 3), or nullptr.
void set_last_trace_file_line(const char* text);
const char* last_trace_file_line();

// Hooks other parts install; each may stay null.
// True while the trace screen hides the program's screen; restore_screen_hook puts the
// program's screen back (output, position, clear_screen and run_exit call it first).
extern bool trace_screen_showing;
extern void (*restore_screen_hook)();
// Waits for a key (the paging prompt); null: read one key from the terminal.
extern int (*wait_key_hook)();
// Restores the normal clock tick rate at exit.
extern void (*clock_restore_hook)();
// Writes the profile report at exit when a profile was requested.
extern void (*profile_report_hook)();
// Resets the mouse driver at exit when the program used it; sets video pages 0 at exit.
extern void (*mouse_reset_hook)();
extern void (*video_pages_reset_hook)();
// Puts back the display's default video mode before a crash message is shown.
extern void (*video_mode_reset_hook)();
// Calls routine `id` of the routine registry through the call-back engine with all its
// parameters 0 and returns its result. Null: the report's own call-back is used.
extern object (*crash_call_hook)(int32_t id);
