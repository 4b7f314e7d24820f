// The call stack of routine activations (linear memory), see exec_state.h for its layout.
#pragma once
#include <cstdint>

#include "core/exec_state.h"
#include "core/symbol_record.h"

// Creates a call stack of `words` words with r as its first routine, top at word 2,
// and makes it the current stack (cs_bottom, cs_top, cs_limit, cs_size).
void new_call_stack(uint32_t words, SymRec* r);
// Moves the current stack to a block of 2 * size + stack_reserve words.
void grow_call_stack();

inline uint32_t* cs_word(uint32_t off) { return at<uint32_t>(off); }
// Routine of the activation on top of the current stack.
inline SymRec* cs_top_routine() { return at<SymRec>(*cs_word(cs_top - 4)); }
