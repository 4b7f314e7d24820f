// Value-model operations: constructors, conversions, copy-on-write, growth and freeing.
#include "core/object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/fatal_entry.h"

namespace {
[[noreturn]] void out_of_memory() { run_fatal("Your program has run out of memory.\nOne moment please..."); }

// A block of `bytes` bytes holding a sequence of length n whose base lies `base_off` bytes
// from the block start; the terminator is written, elements are left to the caller.
SeqBlock* make_block(uint32_t bytes, uint32_t base_off, int32_t n, int32_t postfill) {
  SeqBlock* s = at<SeqBlock>(alloc(bytes));
  s->base = off_of(s) + base_off;
  s->length = n;
  s->ref = 1;
  s->postfill = postfill;
  elems(s)[n + 1] = NOVALUE;
  return s;
}
}  // namespace

#ifdef TX_ALLOC_DEBUG
void ref_count_fault(const char* what, object x) {
  alloc_debug_fault("%s of %s block %#x whose count is %d", what, IS_SEQ(x) ? "sequence" : "double",
                    ref_addr(x), REF_COUNT(x));
}
#endif

// Frees without recursion: while a child sequence is being walked, its dead `ref` field
// holds the parent block and its `length` field the position to resume the parent at.
void free_object(object x) {
  if (!IS_REF(x)) return;
  if (IS_DBL(x)) {
    free_double_block(ref_addr(x));
    return;
  }
  SeqBlock* s = SEQ_PTR(x);
  s->ref = 0;
  int32_t i = 1;
  for (;;) {
    object* e = elems(s);
    for (object y; (y = e[i]) != NOVALUE;) {
      ++i;
      if (!IS_REF(y)) continue;
      check_ref("release", lm::base, y);
      if (--REF_COUNT(y) != 0) continue;
      if (IS_DBL(y)) {
        free_double_block(ref_addr(y));
        continue;
      }
      SeqBlock* child = SEQ_PTR(y);
      child->ref = int32_t(off_of(s));
      child->length = i;
      s = child;
      e = elems(s);
      i = 1;
    }
    uint32_t parent = uint32_t(s->ref);
    int32_t resume = s->length;
    dealloc(off_of(s));
    if (!parent) return;
    s = at<SeqBlock>(parent);
    i = resume;
  }
}

void free_flat(object x) {
  if (!IS_REF(x)) return;
  if (IS_DBL(x)) free_double_block(ref_addr(x));
  else dealloc(ref_addr(x));
}

SeqBlock* new_sequence(int32_t n) {
  if (n > MAX_SEQ_LEN || n < 0) out_of_memory();
  return make_block(seq_bytes(n), 12, n, 0);
}

object new_string(const char* text, uint32_t n) {
  if (n > uint32_t(MAX_SEQ_LEN)) out_of_memory();
  SeqBlock* s = new_sequence(int32_t(n));
  object* e = elems(s);
  for (uint32_t i = 0; i < n; ++i) e[i + 1] = uint8_t(text[i]);
  return make_sequence_ref(s);
}
object new_string(const char* text) { return new_string(text, uint32_t(std::strlen(text))); }

object copy_for_write(object s) {
  SeqBlock* a = SEQ_PTR(s);
  SeqBlock* b = new_sequence(a->length);
  copy_elements_counted(elems(b), elems(a), a->length);
  release(s);
  return make_sequence_ref(b);
}

SeqBlock* grow_for_append(object& slot) {
  SeqBlock* s = SEQ_PTR(slot);
  if (s->postfill > 0) return s;
  const int32_t L = s->length;
  const int64_t cap = int64_t(grown_capacity(L));
  if (cap > MAX_SEQ_LEN) out_of_memory();
  const uint32_t boff = base_offset(s);
  const uint64_t bytes = boff + 4 * uint64_t(cap + 2);
  if (bytes > 0xFFFFFFF0u) out_of_memory();
  uint32_t p = resize(off_of(s), uint32_t(bytes));
  s = at<SeqBlock>(p);
  s->base = p + boff;
  s->postfill = int32_t(cap - L);
  slot = make_sequence_ref(s);
  return s;
}

object append_copy(object s, object x) {
  const SeqBlock* a = SEQ_PTR(s);
  const int32_t L = a->length;
  if (L >= MAX_SEQ_LEN) out_of_memory();
  const int32_t cap = grown_capacity(L);
  SeqBlock* b = make_block(seq_bytes(cap), 12, L + 1, cap - L - 1);
  object* e = elems(b);
  copy_elements_counted(e, elems(SEQ_PTR(s)), L);
  e[L + 1] = x;
  return make_sequence_ref(b);
}

object prepend_copy(object s, object x) {
  const int32_t L = SEQ_PTR(s)->length;
  if (L >= MAX_SEQ_LEN) out_of_memory();
  const int32_t cap = grown_capacity(L);
  // All slack in front: base moves forward by cap - (L + 1) slots.
  SeqBlock* b = make_block(seq_bytes(cap), 12 + 4 * uint32_t(cap - (L + 1)), L + 1, 0);
  object* e = elems(b);
  e[1] = x;
  copy_elements_counted(e + 1, elems(SEQ_PTR(s)), L);
  return make_sequence_ref(b);
}

// The same layout as appending b's elements one by one: the spare slots are filled in
// runs and the block grows by a quarter each time they run out.
void concat_in_place(object& slot, object b) {
  const bool same = b == slot;
  const int32_t nb = SEQ_PTR(b)->length;
  if (int64_t(SEQ_PTR(slot)->length) + nb > MAX_SEQ_LEN) out_of_memory();
  for (int32_t j = 1; j <= nb;) {
    SeqBlock* s = SEQ_PTR(slot);
    if (s->postfill == 0) s = grow_for_append(slot);
    const int32_t run = std::min(s->postfill, nb - j + 1);
    // b's block is read afresh after every growth: it is the growing block itself when same.
    const object* src = elems(SEQ_PTR(same ? slot : b)) + j - 1;
    object* dst = elem_ptr(s, s->length);
    copy_elements_counted(dst, src, run);
    s->length += run;
    s->postfill -= run;
    dst[run + 1] = NOVALUE;
    j += run;
  }
}

object concat_copy(object a, object b) {
  const SeqBlock* sa = SEQ_PTR(a);
  const SeqBlock* sb = SEQ_PTR(b);
  const int64_t n = int64_t(sa->length) + sb->length;
  if (n > MAX_SEQ_LEN) out_of_memory();
  SeqBlock* r = new_sequence(int32_t(n));
  object* e = elems(r);
  copy_elements_counted(e, elems(SEQ_PTR(a)), sa->length);
  copy_elements_counted(e + sa->length, elems(SEQ_PTR(b)), sb->length);
  return make_sequence_ref(r);
}

object demote_double(object x) {
  if (!IS_DBL(x)) return x;
  double d = DBL_PTR(x)->value;
  if (d >= MININT_DBL && d <= MAXINT_DBL && d == std::floor(d)) return object(d);
  return x;
}

// Truncation toward zero, wrapping like the 32-bit conversion of the original platform
// for values beyond the 32-bit range instead of being undefined.
static int64_t trunc_to_64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2e18) return INT64_MAX;
  if (d <= -9.2e18) return INT64_MIN;
  return int64_t(d);
}

int32_t get_int(object x) {
  if (IS_INT(x)) return x;
  if (IS_DBL(x)) return int32_t(uint32_t(uint64_t(trunc_to_64(DBL_PTR(x)->value))));
  run_fatal("an integer was expected, not a sequence");
}

uint32_t get_address(const char* name, object x) {
  if (IS_INT(x)) return uint32_t(x);
  if (IS_DBL(x)) return uint32_t(uint64_t(trunc_to_64(DBL_PTR(x)->value)));
  run_fatal("%s: an integer was expected, not a sequence", name);
}

void fill_repeat(object* dst, object x, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = x;
  if (IS_REF(x)) REF_COUNT(x) += n;
}
