// Executor state, the call stack's creation and growth, and the address-to-routine and
// address-to-line lookups.
#include "core/exec_state.h"

#include <cstring>

#include "core/alloc.h"

ExecState exec_state;
bool executing = false;
uint32_t stack_reserve = 1;

// A stack block has one word past its `size` words: a mark no pair offset equals (offsets
// are multiples of 4), which the empty lean area shows as its top entry.
constexpr uint32_t kNoPair = 1;

void new_call_stack(uint32_t words, SymRec* r) {
  CallStack& cs = exec_state.stack;
  cs.size = words;
  cs.bottom = alloc(4 * (words + 1));
  std::memset(at(cs.bottom), 0, 8);
  store32(cs.bottom + 4, off_of(r));
  store32(cs.bottom + 4 * words, kNoPair);
  cs.top = cs.bottom + 8;
  cs.limit = cs.bottom + 4 * (words - 8);
}

void reset_call_stack() {
  CallStack& cs = exec_state.stack;
  cs.top = cs.bottom + 8;
  cs.limit = cs.bottom + 4 * (cs.size - 8);
}

void grow_call_stack(uint32_t bytes) {
  CallStack& cs = exec_state.stack;
  const uint32_t used = cs.top - cs.bottom;
  const uint32_t end = cs.bottom + 4 * cs.size;
  const uint32_t lean = end - (cs.limit + 32);
  uint32_t words = 2 * cs.size + stack_reserve;
  while (4ull * words < uint64_t(used) + lean + bytes + 64) words = 2 * words + stack_reserve;
  const uint32_t fresh = alloc(4 * (words + 1));
  const uint32_t fresh_end = fresh + 4 * words;
  std::memcpy(at(fresh), at(cs.bottom), used);
  std::memcpy(at(fresh_end - lean), at(end - lean), lean + 4);
  // Each lean entry names the offset of its pair, which moves with the pairs; an entry's
  // length follows from the routine of that pair.
  const uint32_t moved = fresh - cs.bottom;
  for (uint32_t f = fresh_end - lean; f < fresh_end;) {
    const uint32_t pair = load32(f) + moved;
    store32(f, pair);
    if (pair < fresh + 8 || pair >= fresh + used) break;   // not an entry a call made
    const int32_t bytes_of = lean_entry_bytes(at<SymRec>(load32(pair + 4)));
    if (bytes_of <= 0) break;
    f += uint32_t(bytes_of);
  }
  dealloc(cs.bottom);
  cs.bottom = fresh;
  cs.top = fresh + used;
  cs.size = words;
  cs.limit = fresh_end - lean - 32;
}

uint32_t sym_block = 0;
int32_t sym_count = 0;
SymRec* toplevel_routine = nullptr;
uint32_t line_block = 0;
int32_t line_count = 0;

int32_t profile_count_requested = 0, profile_time_requested = 0, profile_sample_size = 0;
std::vector<const char*> file_names;
const char* command_line_name = "";
std::vector<const char*> warning_texts;

std::vector<SymRec*> routine_registry;

bool trace_on = false, file_trace = false, profiling_on = true;
int32_t trace_stop_line = kNoStopLine, trace_stop_depth = 0;
int32_t current_traced_line = 0;
int32_t trace_ring[kTraceRing] = {};
int32_t trace_ring_next = 0;
bool any_line_traced = false;

namespace {
// The last routine found and its code range [lo, hi).
SymRec* cached_routine = nullptr;
uint32_t cached_lo = 0, cached_hi = 0;
}  // namespace

SymRec* routine_of_address(uint32_t pc) {
  if (cached_routine && pc >= cached_lo && pc < cached_hi) return cached_routine;
  for (int32_t i = 1; i <= sym_count; ++i) {
    SymRec* s = sym_at(i);
    if (!is_routine(s) || s->code == 0) continue;
    uint32_t lo = s->code, hi = s->code + 4 * code_length(s);
    if (pc >= lo && pc < hi) {
      cached_routine = s;
      cached_lo = lo;
      cached_hi = hi;
      return s;
    }
  }
  return nullptr;
}

int32_t line_of_address(const SymRec* r, uint32_t pc) {
  if (r->linetab == 0) return r->firstline;
  int32_t o = int32_t((pc - r->code) / 4);
  int32_t found = -1;
  const int32_t* t = at<const int32_t>(r->linetab);
  for (int32_t k = 0; t[k] != -2 && t[k] <= o; ++k)
    if (t[k] != -1) found = k;
  return found < 0 ? r->firstline : r->firstline + found;
}
