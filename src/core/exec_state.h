// Executor state shared with the error report, the trace screen, profiling and tasks.
// Addresses are linear-memory offsets; record pointers are host pointers into linear memory.
#pragma once
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "core/symbol_record.h"

// ---- execution state ----
// The call stack: 32-bit words in linear memory; each activation is a pair {return address,
// routine record}. Word 1 of a stack holds its first routine; a fresh stack has its top at
// word 2. The high end of the block holds the lean area of self calls (exec_frames.h),
// which grows down; `limit` stays 32 bytes below its top.
struct CallStack {
  uint32_t bottom = 0;   // offset of word 0
  uint32_t top = 0;      // offset of the next free word
  uint32_t limit = 0;    // growth threshold: 32 bytes below the lean area
  uint32_t size = 0;     // size in words
};

// Where the program is: the one structure a task switch saves and restores whole, and the
// one the error report, the trace screen, profiling samples and call-backs read.
//
// The dispatch loop keeps its instruction pointer in a register and publishes it here as
// `tpc` (the IL position) before any step that allocates, may fail, calls a service or may
// switch tasks: readers of the state outside the loop see no fresher position than that.
// Set to the current instruction before a step that may fail, to the next one before
// releasing values; a task switch hands the resume position over through it.
struct ExecState {
  CallStack stack;
  uint32_t tpc = 0;      // IL position (code offset) as last published by the executor
  int32_t task = 0;      // index of the running task in the task table
};
extern ExecState exec_state;
// Reads of the stack's top and limit for the dispatch loop's handlers: volatile, so that the
// compiler keeps each in the handler that needs it rather than hoisting it into the dispatch
// step every instruction shares.
inline uint32_t stack_top_now() { return *static_cast<volatile uint32_t*>(&exec_state.stack.top); }
inline uint32_t stack_limit_now() {
  return *static_cast<volatile uint32_t*>(&exec_state.stack.limit);
}

extern bool executing;          // true while the executor runs (selects the traceback report)
extern uint32_t stack_reserve;  // extra words added at each growth (settings word 0)
constexpr uint32_t kInitialStackWords = 200;

// Makes a call stack of `words` words with r as its first routine (top at word 2) the
// current one. The previous stack, if any, is the caller's to keep or free.
void new_call_stack(uint32_t words, SymRec* r);
// Moves the current stack to a block of 2 * size + stack_reserve words (or more, until it
// has `bytes` free beyond the limit's margin).
void grow_call_stack(uint32_t bytes = 8);
// Enlarges the current stack when its top is at or above the limit.
inline void check_call_stack() {
  if (exec_state.stack.top >= exec_state.stack.limit) grow_call_stack();
}
// Leaves only the bottom pair on the current stack, and its lean area empty.
void reset_call_stack();
// Bytes of a self call's lean entry for routine r (the frame maps know), 0 for a record that
// is no routine's.
int32_t lean_entry_bytes(const SymRec* r);

// Number of activations above the bottom pair (0 at the top level of a task).
inline int32_t call_depth() {
  return int32_t((exec_state.stack.top - exec_state.stack.bottom) / 8) - 1;
}
// Routine of the activation on top of the current stack.
inline SymRec* cs_top_routine() { return at<SymRec>(load32(exec_state.stack.top - 4)); }

// ---- program image ----
extern uint32_t sym_block;      // offset of record 0 (record i at sym_block + kSymRecSize * i)
extern int32_t sym_count;       // n, the number of symbol records
extern SymRec* toplevel_routine;

inline SymRec* sym_at(int32_t i) { return at<SymRec>(sym_block + kSymRecSize * uint32_t(i)); }
inline int32_t sym_index(const SymRec* s) { return int32_t((off_of(s) - sym_block) / kSymRecSize); }

// Line block entry, indexed by the operand of STARTLINE.
struct LineEntry {
  uint32_t text;       // source text; with options 2 or 4 it points at the counter before it
  uint16_t line;       // line number within its file
  uint8_t file_no;
  uint8_t options;     // 1 traced, 2 time-profiled, 4 count-profiled
};
static_assert(sizeof(LineEntry) == 8);
constexpr uint8_t LINE_TRACE = 1, LINE_TIME = 2, LINE_COUNT = 4;

extern uint32_t line_block;     // offset of entry 0
extern int32_t line_count;      // settings word 4

inline LineEntry* line_entry(int32_t n) { return at<LineEntry>(line_block + 8u * uint32_t(n)); }
// Source text of a line, past its counter when it has one.
inline const char* line_text(int32_t n) {
  const LineEntry* e = line_entry(n);
  return at<const char>(e->text + ((e->options & (LINE_TIME | LINE_COUNT)) ? 4 : 0));
}
// The counter sits just before the text, at any byte offset.
typedef uint32_t unaligned_uint32 __attribute__((aligned(1)));
inline unaligned_uint32* line_counter(int32_t n) {
  return reinterpret_cast<unaligned_uint32*>(at<char>(line_entry(n)->text));
}

// ---- settings taken over at hand-off ----
extern int32_t profile_count_requested;   // settings word 1
extern int32_t profile_time_requested;    // settings word 2
extern int32_t profile_sample_size;       // settings word 3
extern std::vector<const char*> file_names;     // [i] = name of source file i (index 0 unused)
extern const char* command_line_name;           // name that command_line reports
extern std::vector<const char*> warning_texts;  // compile-time warnings, shown at the end

// ---- routine registry (routine ids) ----
extern std::vector<SymRec*> routine_registry;   // index = routine id

// ---- line tracing and counting, as STARTLINE sees them ----
extern bool trace_on;                 // the trace screen steps at each traced line
extern bool file_trace;               // trace level 3: traced lines go to the trace file
extern bool profiling_on;             // the profile switch: counting lines is on
constexpr int32_t kNoStopLine = 1000000000;
extern int32_t trace_stop_line;       // skip target line (kNoStopLine = none)
extern int32_t trace_stop_depth;      // call depth at which the skip target was set
extern int32_t current_traced_line;   // line-table index of the last traced line (0 = none)
constexpr int kTraceRing = 25;
extern int32_t trace_ring[kTraceRing];  // most recent traced lines, 0 = empty slot
extern int32_t trace_ring_next;         // next slot to write
extern bool any_line_traced;

// ---- lookups ----
// The routine whose loaded code contains the instruction address pc, or nullptr.
SymRec* routine_of_address(uint32_t pc);
// Source line of the IL address pc inside routine r by its line table; `firstline` if none.
int32_t line_of_address(const SymRec* r, uint32_t pc);
// Number of IL words of a routine's loaded code (word before its code start).
inline uint32_t code_length(const SymRec* r) { return r->code ? load32(r->code - 4) : 0; }
