// The IL executor: the dispatch loop, calls and returns, saved frames and routine ids.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "core/symbol_record.h"

// Runs loaded IL from the instruction at pc until CALL_BACK_RETURN, then returns.
// pc 0 returns at once. Re-entrant: a call-back runs on the same call stack.
void execute(uint32_t pc);

// Set before the executor starts when a time profile runs: the dispatch loop then stores the
// address of every instruction it starts in dispatch_position, where the timer's sampler
// reads it. While a run-time service runs it holds the instruction that called the service.
extern bool sampled_dispatch;
extern const int32_t* volatile dispatch_position;

// Makes the current task's activation of routine r visible in its records.
void restore_privates(SymRec* r);

// Starts a call of r with the elements of the sequence args as its arguments (the caller has
// checked their number): passes them as PROC does, pushes {ret, r} and returns r's code start.
// Used by call_proc/call_func, by the task scheduler to start a task and by call-backs.
uint32_t start_call(SymRec* r, object args, uint32_t ret);

// Starts a task's first call: makes a new 200-word call stack current whose bottom pair is
// {0, r} (the caller has saved the previous stack), passes args and returns r's code start.
uint32_t start_task(SymRec* r, object args);

// routine_id lookup: name as bytes; routine = the calling routine, file = the calling
// file, limit = number of symbol records visible. Returns the id or -1.
int32_t find_routine_id(SymRec* routine, const char* name, int32_t file, int32_t limit);
// The same lookup returning the symbol record found (any kind), or nullptr.
SymRec* find_visible_symbol(SymRec* routine, const char* name, int32_t file, int32_t limit);
// The id of a routine record, registering it on first use.
int32_t routine_id_of(SymRec* r);
