// Which temporaries of a routine hold a value its activation still needs while it calls
// itself: found once per routine from its loaded code, so that a self call saves only those.
#pragma once
#include <cstdint>
#include <vector>

#include "core/symbol_record.h"

// kept[k] is true for temporary k of r (in the order of r's temporaries list) when a self
// call of r must keep its value: it is read after some PROC of r calling r before being
// written, or it may be read at r's entry before being written. All true when the code
// cannot be followed (an unknown opcode or a jump into the middle of an instruction).
std::vector<bool> temps_kept_across_self_calls(const SymRec* r, const std::vector<uint32_t>& temps);
