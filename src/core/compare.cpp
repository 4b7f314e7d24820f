// The order of objects.
#include "core/compare.h"

#include <vector>

// Two objects of which at least one is an atom.
static inline int compare_atoms(object a, object b) {
  if (IS_SEQ(a)) return 1;                   // every atom is below every sequence
  if (IS_SEQ(b)) return -1;
  if (IS_INT(a) && IS_INT(b)) return a < b ? -1 : (a > b ? 1 : 0);
  double x = atom_value(a), y = atom_value(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Nested sequences are walked with an explicit stack, so depth costs no machine stack.
namespace {
struct Pair {
  object x, y;
  int32_t i;            // elements compared so far
};
std::vector<Pair> pairs;     // shared; every walk works above the depth it started at
}  // namespace

int compare_objects(object a, object b) {
  if (a == b) return 0;
  if (!IS_SEQ(a) || !IS_SEQ(b)) return compare_atoms(a, b);
  const size_t base = pairs.size();
  pairs.push_back({a, b, 0});
  for (;;) {
    Pair& p = pairs.back();
    SeqBlock* sx = SEQ_PTR(p.x);
    SeqBlock* sy = SEQ_PTR(p.y);
    int32_t n = sx->length < sy->length ? sx->length : sy->length;
    const object* ex = elems(sx);
    const object* ey = elems(sy);
    int c = 0;
    bool descend = false;
    object u = 0, w = 0;
    while (p.i < n) {
      int32_t k = ++p.i;
      u = ex[k];
      w = ey[k];
      if (u == w) continue;
      if (IS_SEQ(u) && IS_SEQ(w)) {
        descend = true;
        break;
      }
      c = compare_atoms(u, w);
      if (c != 0) break;
    }
    if (descend) {
      pairs.push_back({u, w, 0});
      continue;
    }
    if (c == 0 && sx->length != sy->length) c = sx->length < sy->length ? -1 : 1;
    if (c != 0) {
      pairs.resize(base);
      return c;
    }
    pairs.pop_back();
    if (pairs.size() == base) return 0;
  }
}
