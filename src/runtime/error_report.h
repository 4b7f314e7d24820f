// The run-time error reports: the simple report (before the executor runs) and the
// traceback report in the error file, and the crash routines run after either.
#pragma once
#include <cstdint>
#include <vector>

#include "core/symbol_record.h"

// Writes the simple report for a message (the caller then runs the crash routines).
void write_simple_report(const char* message);

// Writes the traceback report for a message, or for a type-check failure of `var` when it
// is not null (the caller then runs the crash routines). Ends the run (exit code 1) when the error file cannot be created or the
// failing position lies in no routine.
void write_traceback_report(const char* message, SymRec* var);

// Runs the registered crash routines once per run, the last registered first, until one
// returns something other than 0.
void run_crash_routines();

// Registered crash routines (routine ids, in order) and the crash-handling count
// (1 once they have been started).
extern std::vector<int32_t> crash_routine_ids;
extern int crash_handling_count;

// Replaces the error file name (the crash routines switch it to "tx_crash.err").
void set_error_file_name(const char* name);

// The tasks as the report sees them; installed by the task scheduler. With the defaults
// there is one task and no task headers.
struct ReportTasks {
  int (*count)() = nullptr;                                  // tasks that exist
  void (*identity)(double* id, const char** name) = nullptr; // of the current task
  // Marks the current task reported and makes the next unreported task with calls in
  // progress current (its whole exec_state); false when there is none.
  bool (*next)() = nullptr;
};
extern ReportTasks report_tasks;

// The location text of an IL address: "file:line" at the top level, otherwise
// "file:line in procedure name() ". False when no routine or line covers the address.
bool location_of(uint32_t pc, char* out, int size);
