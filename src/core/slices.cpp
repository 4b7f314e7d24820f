// Slices: reading (in place when the target owns the only reference) and assigning.
#include "core/slices.h"

#include "core/fatal_entry.h"
#include "core/subscripts.h"

namespace {
struct Bounds {
  int32_t lo, hi, n;
};
}  // namespace

// Index checks shared by reading and assigning, in their fixed order.
static Bounds slice_bounds(object s, object a, object b) {
  if (IS_SEQ(a)) run_fatal("slice lower index is not an atom");
  if (IS_SEQ(b)) run_fatal("slice upper index is not an atom");
  int32_t lo = index_value(a), hi = index_value(b);
  if (!IS_SEQ(s)) run_fatal("attempt to slice an atom");
  int64_t len = SEQ_PTR(s)->length;
  int64_t n = int64_t(hi) - lo + 1;
  if (lo < 1) run_fatal("slice lower index is less than 1 (%ld)", long(lo));
  if (hi < 0) run_fatal("slice upper index is less than 0 (%ld)", long(hi));
  if (n < 0) run_fatal("slice length is less than 0 (%ld)", long(n));
  if (lo > len + 1 || (n > 0 && lo > len))
    run_fatal("slice starts past end of sequence (%ld > %ld)", long(lo), long(len));
  if (hi > len) run_fatal("slice ends past end of sequence (%ld > %ld)", long(hi), long(len));
  return {lo, hi, int32_t(n)};
}

static object copy_range(SeqBlock* s, const Bounds& r) {
  SeqBlock* t = new_sequence(r.n);
  const object* src = elem_ptr(s, r.lo);
  object* dst = elems(t) + 1;
  for (int32_t k = 0; k < r.n; ++k) {
    object e = src[k];
    add_ref(e);
    dst[k] = e;
  }
  return make_sequence_ref(t);
}

object slice_copy(object s, object a, object b) {
  Bounds r = slice_bounds(s, a, b);
  return copy_range(SEQ_PTR(s), r);
}

void rhs_slice(object s, object a, object b, object* tgt) {
  Bounds r = slice_bounds(s, a, b);
  SeqBlock* p = SEQ_PTR(s);
  int32_t len = p->length;
  if (*tgt == s && p->ref == 1) {
    // Words from the block start to element L; trimming pays when the slice is most of them.
    int64_t words = int64_t(p->base - off_of(p)) / 4 + len;
    if (words < 8 * int64_t(r.n) + 8) {
      object* e = elems(p);
      for (int32_t k = 1; k < r.lo; ++k) release(e[k]);
      const object* tail = elem_ptr(p, r.hi + 1);
      for (int32_t k = r.hi + 1; k <= len; ++k) release(*tail++);
      p = SEQ_PTR(s);                        // releases never move the block; keep it explicit
      p->base += 4 * uint32_t(r.lo - 1);
      p->length = r.n;
      p->postfill += len - r.hi;
      elem(p, r.n + 1) = NOVALUE;
      return;
    }
  }
  object result = copy_range(p, r);
  object old = *tgt;
  *tgt = result;
  release(old);
}

void assign_slice(object* slot, object a, object b, object x) {
  Bounds r = slice_bounds(*slot, a, b);
  if (IS_SEQ(x) && SEQ_PTR(x)->length != r.n)
    run_fatal("lengths do not match on assignment to slice (%ld != %ld)", long(r.n),
              long(SEQ_PTR(x)->length));
  if (SEQ_PTR(*slot)->ref != 1) *slot = copy_for_write(*slot);
  object* dst = elem_ptr(SEQ_PTR(*slot), r.lo);
  if (!IS_SEQ(x)) {
    if (IS_REF(x)) REF_COUNT(x) += r.n;
    for (int32_t k = 0; k < r.n; ++k) {
      object old = dst[k];
      dst[k] = x;
      release(old);
    }
    return;
  }
  // x may be the sequence being changed (s[1..$] = s): each element then replaces itself.
  for (int32_t k = 0; k < r.n; ++k) {
    object e = elems(SEQ_PTR(x))[k + 1];
    add_ref(e);
    object old = dst[k];
    dst[k] = e;
    release(old);
  }
}

void passign_slice(object* ptemp, object a, object b, object x) {
  object* slot = ptr_slot(*ptemp);
  *ptemp = 0;
  assign_slice(slot, a, b, x);
}

object passign_op_slice(object ptemp_value, object a, object b) {
  return slice_copy(*ptr_slot(ptemp_value), a, b);
}
