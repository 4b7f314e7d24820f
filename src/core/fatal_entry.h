// The ways out of a run that the core takes: the fatal-error routine, the common exit and
// the error routines with fixed messages. Declared here because the core calls them; the
// runtime defines them (runtime/fatal.cpp), since a report needs the screen, the files and
// the traceback.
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

// Switches the type-check report's first line to the form for a type routine that returned
// a sequence.
void use_sequence_type_check_prefix();

// Error routines with their fixed messages.
[[noreturn]] void subscript_read_error(object sub, int32_t length);
[[noreturn]] void subscript_assign_error(object sub, int32_t length);
[[noreturn]] void atom_subscript_assign_error();
[[noreturn]] void sequence_subscript_assign_error();
[[noreturn]] void no_value_error(const char* name);
[[noreturn]] void condition_error();
// Math error handler: kind 1 domain, 2 singularity, 3 overflow, 4 underflow, 5/6 loss of
// significance, other internal.
[[noreturn]] void math_error(int kind);
