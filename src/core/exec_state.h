// Executor state shared with the error report, the trace screen, profiling and tasks.
// Addresses are linear-memory offsets; record pointers are host pointers into linear memory.
#pragma once
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "core/symbol_record.h"

// ---- program position ----
// Instruction address used by error reports and the trace screen: set to the current
// instruction before any step that may fail, and to the next one before releasing values.
// Task switches also hand the resume position over through it.
extern uint32_t tpc;
extern bool executing;          // true while the executor runs (selects the traceback report)
extern int32_t current_task;    // index of the running task in the task table

// ---- call stack ----
// 32-bit words in linear memory; each activation is a pair {return address, routine record}.
// Word 1 of a stack holds its first routine; a fresh stack has its top at word 2.
extern uint32_t cs_bottom;      // offset of word 0
extern uint32_t cs_top;         // offset of the next free word
extern uint32_t cs_limit;       // growth threshold: cs_bottom + 4 * (cs_size - 8)
extern uint32_t cs_size;        // size in words
extern uint32_t stack_reserve;  // extra words added at each growth (settings word 0)
constexpr uint32_t kInitialStackWords = 200;

// Number of activations above the bottom pair (0 at the top level of a task).
inline int32_t call_depth() { return int32_t((cs_top - cs_bottom) / 8) - 1; }

// ---- program image ----
extern uint32_t sym_block;      // offset of record 0 (record i at sym_block + 52 * i)
extern int32_t sym_count;       // n, the number of symbol records
extern SymRec* toplevel_routine;

inline SymRec* sym_at(int32_t i) { return at<SymRec>(sym_block + 52u * uint32_t(i)); }
inline int32_t sym_index(const SymRec* s) { return int32_t((off_of(s) - sym_block) / 52u); }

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
inline uint32_t* line_counter(int32_t n) { return at<uint32_t>(line_entry(n)->text); }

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
