// Reading and assigning elements, and the pointer-temporary chains of multi-level
// subscripted assignment.
//
// "slot" parameters are the address of the value word being read or changed (a variable's
// value word or a sequence element); copy-on-write stores the private copy back into it.
// A pointer temporary's value word holds the linear-memory offset of an object slot.
#pragma once
#include <cstdint>

#include "core/object.h"

// Converts an index operand to a 32-bit integer: integers as they are, doubles truncated
// toward zero (values beyond 32 bits saturate, which is out of every range).
int32_t index_value(object i);

// RHS_SUBS / RHS_SUBS_CHECK / ASSIGN_OP_SUBS: element i of seq, with a reference added.
// An atom seq is fatal with "attempt to subscript an atom\n(reading from it)".
object rhs_subs(object seq, object i);

// ASSIGN_SUBS / ASSIGN_SUBS_CHECK / ASSIGN_SUBS_I: (*slot)[i] = value. Adds the reference to
// value itself; copies *slot first when it is shared.
void assign_subs(object* slot, object i, object value);

// LHS_SUBS1 s, i, p: *ptemp := offset of element i's slot of the sequence in *s_slot
// (copied for writing first when shared). LHS_SUBS p, i, q: the same on the slot that
// *ptemp_in designates, result into *ptemp_out.
void lhs_subs1(object* s_slot, object i, object* ptemp);
void lhs_subs(const object* ptemp_in, object i, object* ptemp_out);

// LHS_SUBS1_COPY s, i, p, c: *c := s (counted; c's old value released), then lhs_subs1 on c.
void lhs_subs1_copy(object s, object i, object* ptemp, object* copy_temp);

// The object slot that a pointer temporary designates.
inline object* ptr_slot(object ptemp_value) { return at<object>(uint32_t(ptemp_value)); }

// PASSIGN_SUBS p, j, x: assign element j of the sequence in p's slot; *ptemp := 0.
void passign_subs(object* ptemp, object j, object value);

// PASSIGN_OP_SUBS p, i, t: element i of the sequence in p's slot (counted), as rhs_subs.
object passign_op_subs(object ptemp_value, object i);

// PLENGTH p: length of the sequence in p's slot ("length of an atom is not defined").
object plength(object ptemp_value);
