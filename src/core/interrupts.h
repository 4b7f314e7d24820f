// Stops the dispatch loop between two instructions on request from a signal handler.
//
// The loop dispatches through writable tables. A request points every entry at the loop's
// stop label, so the next instruction to start lands there instead: the stop puts the tables
// back and calls interrupt_hook. The plain loop pays nothing for this: a dispatch is the
// same one load and jump as before.
#pragma once
#include <cstdint>

// Async-signal-safe: the executor stops before its next instruction.
void interrupt_request();

// Registers one dispatch table (the executor does, once per variant of its loop):
// `table` is the live copy, `plain` the real labels, `stop` the stop label.
void interrupt_register_table(void** table, void* const* plain, void* stop, int n);

// The stop, at the instruction at `tpc`: puts every table back to its real labels, then
// calls interrupt_hook.
void interrupt_stop(uint32_t tpc);

// What the stop does: set by the run-time layer; may end the run. Null: nothing.
extern void (*interrupt_hook)();
