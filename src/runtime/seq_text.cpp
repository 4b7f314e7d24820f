/*
 * Turns program sequences into byte strings and back, and picks the integer or double form for a
 * numeric result.
 */
#include "runtime/seq_text.h"

#include "runtime/fatal.h"

std::string seq_to_bytes(object s) {
  std::string out;
  if (IS_ATOM(s)) {
    out.push_back(char(get_int(s) & 0xFF));
    return out;
  }
  SeqBlock* b = SEQ_PTR(s);
  out.reserve(size_t(b->length));
  const object* e = elems(b);
  for (int32_t i = 1; i <= b->length; ++i) {
    object x = e[i];
    if (IS_INT(x)) out.push_back(char(x & 0xFF));
    else if (IS_SEQ(x)) run_fatal("sequence found inside character string");
    else out.push_back(char(get_int(x) & 0xFF));
  }
  return out;
}

object bytes_to_seq(const std::string& bytes) {
  return new_string(bytes.data(), uint32_t(bytes.size()));
}

object int_or_atom(double v) {
  // The range test comes first, so NaN and huge values never reach the cast; 3.0 becomes integer
  // 3, 3.5 stays a double.
  if (v >= MININT_DBL && v <= MAXINT_DBL && v == double(int64_t(v))) return object(int64_t(v));
  return new_double(v);
}
