// The single exits of a run: the fatal-error routine and the common exit routine, the
// error routines built on them, and the settings that shape the report.
#pragma once
#include <cstdint>

#include "core/object.h"

// Formats the message (printf-style), writes the error report and ends the run; never returns.
[[noreturn]] void run_fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Ends the run with the given status: shows warnings, writes reports, flushes all output.
[[noreturn]] void run_exit(int code);

// Type-check failure of the variable whose symbol record is at `var` (linear offset).
[[noreturn]] void type_check_failure(uint32_t var);

// Set while the executor runs (selects the traceback report); cleared by run_exit.
extern bool traceback_flag;
// Set on every path into run_exit; call-backs into the program return 0 while set.
extern bool exiting_flag;

// The text put before a type-check failure; the executor switches it with
// use_sequence_type_check_prefix() when a type routine returned a sequence.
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
void set_crash_message(object x);         // code 37: atom or {} clears
void set_error_file_name(object x);       // code 57: sequence of characters
object register_crash_routine(object id); // code 66: returns 1
const char* error_file_name();

// Compile-time warnings shown at the end of the run (the hand-off adds them in order).
void add_run_warning(const char* text);

// Trace history: the executor records each traced line (line-block index, > 0).
void record_traced_line(int32_t line_index);
// The text most recently written to the trace file (trace level 3), or nullptr.
void set_last_trace_file_line(const char* text);

// Hooks other parts install; each may stay null.
// Restores the program's screen when the trace screen shows (run_exit and output call it).
extern void (*restore_screen_hook)();
// Restores the normal clock tick rate; writes the profile report when one was requested.
extern void (*clock_restore_hook)();
extern void (*profile_report_hook)();
// Resets the mouse driver at exit when the program used it.
extern void (*mouse_reset_hook)();
// Calls routine `id` of the routine registry with all parameters 0 (the call-back engine);
// returns its result object.
extern object (*crash_call_hook)(int32_t id);
// Number of routine ids handed out so far (valid crash-routine ids are 0..count-1).
extern int32_t (*routine_id_count_hook)();
