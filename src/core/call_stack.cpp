// Creation and growth of the call stack.
#include "core/call_stack.h"

#include <cstring>

#include "core/alloc.h"
#include "core/exec_state.h"

// Sets up the call stack with one routine entry and later moves it to a larger block, updating
// cs_bottom, cs_top, cs_limit and cs_size together.
void new_call_stack(uint32_t words, SymRec* r) {
  cs_size = words;
  cs_bottom = alloc(4 * words);
  std::memset(at(cs_bottom), 0, 8);
  cs_word(cs_bottom)[1] = off_of(r);
  cs_top = cs_bottom + 8;
  // The limit sits 8 words before the end, so words below 8 would wrap.
  cs_limit = cs_bottom + 4 * (words - 8);
}

void grow_call_stack() {
  uint32_t used = cs_top - cs_bottom;
  uint32_t words = 2 * cs_size + stack_reserve;
  uint32_t fresh = alloc(4 * words);
  std::memcpy(at(fresh), at(cs_bottom), used);
  // Pointers from cs_word into the old block are stale from here.
  dealloc(cs_bottom);
  cs_bottom = fresh;
  cs_top = fresh + used;
  cs_size = words;
  cs_limit = fresh + 4 * (words - 8);
}
