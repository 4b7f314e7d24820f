// Reading and assigning slices s[a..b].
#pragma once
#include <cstdint>

#include "core/object.h"

// RHS_SLICE s, a, b, tgt: *tgt := s[a..b] (the old value of *tgt released). When *tgt holds
// s itself, no one else holds it and the slice is most of the block, the block is trimmed
// in place instead of copied.
void rhs_slice(object s, object a, object b, object* tgt);

// ASSIGN_OP_SLICE: a fresh copy of s[a..b] (never in place).
object slice_copy(object s, object a, object b);

// ASSIGN_SLICE s, a, b, x: (*slot)[a..b] = x; an atom x fills every element.
void assign_slice(object* slot, object a, object b, object x);

// PASSIGN_SLICE p, a, b, x: assign_slice on p's slot; *ptemp := 0.
void passign_slice(object* ptemp, object a, object b, object x);

// PASSIGN_OP_SLICE p, a, b, t: a fresh copy of the slice of the sequence in p's slot.
object passign_op_slice(object ptemp_value, object a, object b);
