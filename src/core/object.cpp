// Placeholder value-model operations (replaced by the full model).
#include "core/object.h"

#include <cmath>
#include <cstring>

#include "core/alloc.h"
#include "runtime/fatal.h"

void free_object(object) {}
void free_flat(object) {}

SeqBlock* new_sequence(int32_t n) {
  if (n > MAX_SEQ_LEN) run_fatal("Your program has run out of memory.\nOne moment please...");
  SeqBlock* s = at<SeqBlock>(alloc(4 * uint32_t(n) + 20));
  s->base = off_of(s) + 12;
  s->length = n;
  s->ref = 1;
  s->postfill = 0;
  elems(s)[n + 1] = NOVALUE;
  return s;
}
object new_string(const char* text, uint32_t n) {
  SeqBlock* s = new_sequence(int32_t(n));
  object* e = elems(s);
  for (uint32_t i = 0; i < n; ++i) e[i + 1] = uint8_t(text[i]);
  return make_sequence_ref(s);
}
object new_string(const char* text) { return new_string(text, uint32_t(std::strlen(text))); }
object new_double(double d) {
  DblBlock* b = at<DblBlock>(alloc_double_block());
  b->value = d;
  b->ref = 1;
  return make_double_ref(b);
}
object copy_for_write(object s) {
  SeqBlock* a = SEQ_PTR(s);
  SeqBlock* b = new_sequence(a->length);
  for (int32_t i = 1; i <= a->length; ++i) { elems(b)[i] = elems(a)[i]; add_ref(elems(b)[i]); }
  release(s);
  return make_sequence_ref(b);
}
object demote_double(object x) {
  if (!IS_DBL(x)) return x;
  double d = DBL_PTR(x)->value;
  if (d >= MININT_DBL && d <= MAXINT_DBL && d == std::floor(d)) return object(d);
  return x;
}
int32_t get_int(object x) {
  if (IS_INT(x)) return x;
  if (IS_DBL(x)) return int32_t(int64_t(DBL_PTR(x)->value));
  run_fatal("an integer was expected, not a sequence");
}
uint32_t get_address(const char* name, object x) {
  if (IS_INT(x)) return uint32_t(x);
  if (IS_DBL(x)) return uint32_t(int64_t(DBL_PTR(x)->value));
  run_fatal("%s: an integer was expected, not a sequence", name);
}
void fill_repeat(object* dst, object x, int32_t n) {
  for (int32_t i = 0; i < n; ++i) dst[i] = x;
  if (IS_REF(x)) REF_COUNT(x) += n;
}
