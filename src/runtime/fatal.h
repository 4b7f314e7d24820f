// The single exits of a run (declared by the core, which calls them: core/fatal_entry.h),
// the error routines built on them, and the settings that shape the report.
#pragma once
#include <cstdint>

#include "core/fatal_entry.h"
#include "core/object.h"
#include "core/symbol_record.h"

// Set on every path into run_exit; call-backs into the program return 0 while set.
extern bool exiting_flag;

// Called with the status where the run would end the process, after its output is flushed;
// it must not return (it throws). A caller that compiles many programs in one process sets
// it to get control back; null ends the process.
extern void (*run_end_hook)(int status);

// The text put before a type-check failure: "\ntype_check failure, " at start-up; the
// executor switches it (directly or with use_sequence_type_check_prefix) when a type
// routine returned a sequence.
extern const char* type_check_prefix;

// Error routines with their fixed messages (the ones the core calls are in core/fatal_entry.h).
[[noreturn]] void int_expected_error();
const char* math_error_kind(int kind);

// machine_proc settings of the report.
void set_crash_message(object x);         // code 37: an atom or {} clears
void set_error_file_name(object x);       // code 57: sequence of characters
object register_crash_routine(object id); // code 66: returns 1
const char* error_file_name();
const char* crash_message();              // nullptr when none is set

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
