// Element reads and writes, and the pointer-temporary chains.
#include "core/subscripts.h"

#include "core/fatal_entry.h"

int32_t index_value(object i) {
  if (IS_INT(i)) return i;
  double d = DBL_PTR(i)->value;
  if (d >= 2147483647.0) return INT32_MAX;           // saturate: out of every range either way
  if (!(d > -2147483648.0)) return INT32_MIN;        // also NaN
  return int32_t(d);
}

// The element slot for index i of s, or a fatal error with the reading or assigning texts.
static object* element_slot(SeqBlock* s, object i, bool assigning) {
  if (uint32_t(i) - 1u < uint32_t(s->length)) return elem_ptr(s, i);
  if (IS_SEQ(i)) {
    if (assigning) sequence_subscript_assign_error();
    run_fatal("subscript must be an atom\n(reading an element of a sequence)");
  }
  int32_t k = index_value(i);
  if (uint32_t(k) - 1u < uint32_t(s->length)) return elem_ptr(s, k);
  if (assigning) subscript_assign_error(i, s->length);
  subscript_read_error(i, s->length);
}

object rhs_subs(object seq, object i) {
  if (!IS_SEQ(seq)) run_fatal("attempt to subscript an atom\n(reading from it)");
  object e = *element_slot(SEQ_PTR(seq), i, false);
  add_ref(e);
  return e;
}

// Makes the sequence in *slot private (count 1), storing a copy back when it is shared.
static SeqBlock* private_seq(object* slot) {
  if (SEQ_PTR(*slot)->ref != 1) *slot = copy_for_write(*slot);
  return SEQ_PTR(*slot);
}

void assign_subs(object* slot, object i, object value) {
  if (!IS_SEQ(*slot)) atom_subscript_assign_error();
  add_ref(value);
  SeqBlock* s = private_seq(slot);
  object* e = element_slot(s, i, true);
  object old = *e;
  *e = value;
  release(old);
}

// The element slot of i in the sequence held by *slot, which must itself hold a sequence.
static object* lhs_step(object* slot, object i) {
  if (!IS_SEQ(*slot)) atom_subscript_assign_error();
  SeqBlock* s = private_seq(slot);
  object* e = element_slot(s, i, true);
  if (!IS_SEQ(*e)) atom_subscript_assign_error();
  return e;
}

// Points a pointer temporary at element i of the sequence in *slot. The temporary's old
// content is released first: it may still hold a value from an earlier use (slot addresses
// below 2 GiB never look like references, so releasing them does nothing).
static void point_at_element(object* slot, object i, object* ptemp) {
  object old = *ptemp;
  *ptemp = 0;
  release(old);
  *ptemp = object(off_of(lhs_step(slot, i)));
}

void lhs_subs1(object* s_slot, object i, object* ptemp) { point_at_element(s_slot, i, ptemp); }

void lhs_subs(const object* ptemp_in, object i, object* ptemp_out) {
  point_at_element(ptr_slot(*ptemp_in), i, ptemp_out);
}

void lhs_subs1_copy(object s, object i, object* ptemp, object* copy_temp) {
  add_ref(s);
  object old = *copy_temp;
  *copy_temp = s;
  release(old);
  lhs_subs1(copy_temp, i, ptemp);
}

void passign_subs(object* ptemp, object j, object value) {
  object* slot = ptr_slot(*ptemp);
  *ptemp = 0;
  assign_subs(slot, j, value);
}

object passign_op_subs(object ptemp_value, object i) { return rhs_subs(*ptr_slot(ptemp_value), i); }

object plength(object ptemp_value) {
  object s = *ptr_slot(ptemp_value);
  if (!IS_SEQ(s)) run_fatal("length of an atom is not defined");
  return SEQ_PTR(s)->length;
}
