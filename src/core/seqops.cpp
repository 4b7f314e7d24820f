// Concatenation, append, prepend, repeat, length, find and match.
#include "core/seqops.h"

#include <algorithm>

#include "core/compare.h"
#include "core/fatal_entry.h"
#include "core/subscripts.h"

[[noreturn]] static void out_of_memory() {
  run_fatal("Your program has run out of memory.\nOne moment please...");
}

// Stores a fresh result into the target, releasing what the target held.
static inline void store_fresh(object* tgt, object v) {
  // The target gets its new value before the old one is released, so it never names a block that
  // the release may free. The old word has to be saved first because the store overwrites it.
  object old = *tgt;
  *tgt = v;
  release(old);
}

// Copies the n elements starting at src to dst, counting references.
static inline void copy_counted(object* dst, const object* src, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    object e = src[k];
    add_ref(e);
    dst[k] = e;
  }
}

void append(object s, object x, object* tgt) {
  if (!IS_SEQ(s)) run_fatal("first argument of append must be a sequence");
  // The new element's reference is counted before the ownership test. When x is s itself, this
  // lifts the count to at least 2, so the in-place path is refused and a sequence can't become an
  // element of itself.
  add_ref(x);
  if (*tgt == s && SEQ_PTR(s)->ref == 1) {
    append_in_place(*tgt, x);
    return;
  }
  store_fresh(tgt, append_copy(s, x));
}

void prepend(object s, object x, object* tgt) {
  if (!IS_SEQ(s)) run_fatal("first argument of prepend must be a sequence");
  add_ref(x);
  // Sole ownership isn't enough here: the block also needs room before its first element,
  // otherwise a copy is made.
  if (*tgt == s && SEQ_PTR(s)->ref == 1 && has_front_slack(SEQ_PTR(s))) {
    prepend_in_place(*tgt, x);
    return;
  }
  store_fresh(tgt, prepend_copy(s, x));
}

void concat(object a, object b, object* tgt) {
  bool sa = IS_SEQ(a), sb = IS_SEQ(b);
  if (sa && !sb) {
    append(a, b, tgt);
  } else if (!sa && sb) {
    // The operands swap because prepend takes the sequence first: 5 & {6, 7} becomes prepend({6,
    // 7}, 5).
    prepend(b, a, tgt);
  } else if (!sa) {
    // Two non-sequences make a pair, so 5 & 7 gives {5, 7}. Elements are numbered from 1, and each
    // takes its own reference.
    SeqBlock* r = new_sequence(2);
    add_ref(a);
    add_ref(b);
    elems(r)[1] = a;
    elems(r)[2] = b;
    store_fresh(tgt, make_sequence_ref(r));
  } else if (*tgt == a && concat_in_place_ok(a, b)) {
    concat_in_place(*tgt, b);
  } else {
    store_fresh(tgt, concat_copy(a, b));
  }
}

// One sequence of all the parts in order (an atom part counts one element), one allocation.
template <class Part>
static object concat_parts(int32_t n, Part part) {
  // The sum is 64-bit so that many long parts can't wrap it before the limit test; only then is it
  // narrowed for the allocation. Each part is fetched twice, once to size and once to copy, so
  // part(k) must give the same value both times.
  int64_t total = 0;
  for (int32_t k = 0; k < n; ++k) {
    object v = part(k);
    total += IS_SEQ(v) ? SEQ_PTR(v)->length : 1;
  }
  if (total > MAX_SEQ_LEN) out_of_memory();
  SeqBlock* r = new_sequence(int32_t(total));
  object* dst = elems(r) + 1;
  for (int32_t k = 0; k < n; ++k) {
    object v = part(k);
    if (IS_SEQ(v)) {
      SeqBlock* p = SEQ_PTR(v);
      copy_counted(dst, elems(p) + 1, p->length);
      dst += p->length;
    } else {
      add_ref(v);
      *dst++ = v;
    }
  }
  return make_sequence_ref(r);
}

object concat_values(int32_t n, const object* vals) {
  return concat_parts(n, [vals](int32_t k) { return vals[k]; });
}

object concat_n(int32_t n, const uint32_t* operand_words) {
  // The operand words run from x_n down to x_1.
  return concat_parts(n, [=](int32_t k) { return *at<object>(operand_words[n - 1 - k]); });
}

object repeat(object x, object n) {
  int32_t count;
  if (IS_INT(n)) {
    if (n < 0) run_fatal("repetition count must not be negative");
    count = n;
  } else {
    if (IS_SEQ(n)) run_fatal("repetition count must be an atom");
    double d = DBL_PTR(n)->value;
    if (d < 0.0) run_fatal("repetition count must not be negative");
    // Written as a negated test so that NaN, which passes the check for negatives, is refused
    // before the cast. Fractions are then cut off: 2.9 gives 2 copies.
    if (!(d <= 1073741823.0)) run_fatal("repetition count is too large");
    count = int32_t(d);
  }
  SeqBlock* r = new_sequence(count);
  fill_repeat(elems(r) + 1, x, count);
  return make_sequence_ref(r);
}

object length_of(object s) {
  if (!IS_SEQ(s)) run_fatal("length of an atom is not defined");
  return SEQ_PTR(s)->length;
}

// The first index from start (1-based) at which x is found in s, or 0. The walk starts at
// element start and goes up one slot at a time.
static object find_in(object x, SeqBlock* s, int32_t start) {
  // The pointer is shifted back so that e[k] is element k, whatever the start.
  const object* e = elem_ptr(s, start) - start;
  if (IS_INT(x)) {
    // This loop has no length test: it relies on the NOVALUE mark after the last element. A start
    // of length + 1 lands on the mark at once and gives 0. The mark is tested before
    // compare_objects, so it is never passed there.
    for (int32_t k = start;; ++k) {
      object y = e[k];
      if (y == x) return k;
      if (y == NOVALUE) return 0;
      if (!IS_INT(y) && compare_objects(x, y) == 0) return k;
    }
  }
  int32_t len = s->length;
  if (!IS_SEQ(x)) {
    for (int32_t k = start; k <= len; ++k)
      if (compare_objects(x, e[k]) == 0) return k;
    return 0;
  }
  int32_t lx = SEQ_PTR(x)->length;
  for (int32_t k = start; k <= len; ++k) {
    // Sequences of different lengths can't be equal, so the cheap length test spares a deep
    // comparison.
    object y = e[k];
    if (IS_SEQ(y) && SEQ_PTR(y)->length == lx && compare_objects(x, y) == 0) return k;
  }
  return 0;
}

// The first position from start at which every element of p matches s, or 0.
static object match_in(SeqBlock* p, SeqBlock* s, int32_t start) {
  // Callers refuse an empty p, which would otherwise match at the start position without comparing
  // anything.
  int32_t lp = p->length;
  // Lengths a program may have written: no overflow, and pos never passes INT32_MAX.
  const int32_t last = int32_t(std::min<int64_t>(int64_t(s->length) - lp + 1, INT32_MAX - 1));
  const object* ep = elems(p);
  const object* es = elem_ptr(s, start) - start;   // es[pos] is element pos
  // For 5 elements in s and 2 in p, the last position tried is 4. If p is longer than s, last is
  // below 1 and the loop doesn't run.
  for (int32_t pos = start; pos <= last; ++pos) {
    int32_t k = 1;
    for (; k <= lp; ++k) {
      object a = ep[k], b = es[pos + k - 1];
      // Identical words match without a call, and two differing integers settle a mismatch; other
      // pairs need the full comparison.
      if (a == b) continue;
      if (IS_INT(a) && IS_INT(b)) break;
      if (compare_objects(a, b) != 0) break;
    }
    // k passes lp only when the inner loop ended without a break, meaning that every element
    // matched.
    if (k > lp) return pos;
  }
  return 0;
}

object find(object x, object s) {
  if (!IS_SEQ(s)) run_fatal("second argument of find() must be a sequence");
  return find_in(x, SEQ_PTR(s), 1);
}

object match(object p, object s) {
  if (!IS_SEQ(p)) run_fatal("first argument of match() must be a sequence");
  if (SEQ_PTR(p)->length == 0) run_fatal("first argument of match() must be a non-empty sequence");
  if (!IS_SEQ(s)) run_fatal("second argument of match() must be a sequence");
  return match_in(SEQ_PTR(p), SEQ_PTR(s), 1);
}

object find_from(object x, object s, object start) {
  if (!IS_SEQ(s)) run_fatal("second argument of find_from() must be a sequence");
  if (IS_SEQ(start)) run_fatal("third argument of find_from() must be an atom");
  int32_t k = index_value(start);
  // One past the end is allowed and finds nothing: for 3 elements, 4 gives 0 and 5 is fatal. The
  // sum is widened so that length + 1 can't overflow.
  if (k < 1 || int64_t(k) > int64_t(SEQ_PTR(s)->length) + 1)
    run_fatal("third argument of find_from() is out of bounds (%ld)", long(k));
  return find_in(x, SEQ_PTR(s), k);
}

object match_from(object p, object s, object start) {
  if (!IS_SEQ(p)) run_fatal("first argument of match_from() must be a sequence");
  if (!IS_SEQ(s)) run_fatal("second argument of match_from() must be a sequence");
  if (SEQ_PTR(p)->length == 0)
    run_fatal("first argument of match_from() must be a non-empty sequence");
  if (IS_SEQ(start)) run_fatal("third argument of match_from() must be an atom");
  int32_t k = index_value(start);
  if (k < 1 || int64_t(k) > int64_t(SEQ_PTR(s)->length) + 1)
    run_fatal("third argument of match_from() is out of bounds (%ld)", long(k));
  // The result counts from the front of s, not from start: matching {1} in {1, 2, 1} from 2 gives
  // 3.
  return match_in(SEQ_PTR(p), SEQ_PTR(s), k);
}
