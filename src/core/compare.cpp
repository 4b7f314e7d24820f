// The order of objects.
#include "core/compare.h"

static inline int sign_of_diff(double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); }

int compare_objects(object a, object b) {
  if (a == b) return 0;
  bool sa = IS_SEQ(a), sb = IS_SEQ(b);
  if (!sa || !sb) {
    if (sa) return 1;                        // every atom is below every sequence
    if (sb) return -1;
    if (IS_INT(a) && IS_INT(b)) return a < b ? -1 : 1;
    return sign_of_diff(atom_value(a), atom_value(b));
  }
  SeqBlock* x = SEQ_PTR(a);
  SeqBlock* y = SEQ_PTR(b);
  int32_t lx = x->length, ly = y->length;
  int32_t n = lx < ly ? lx : ly;
  const object* ex = elems(x);
  const object* ey = elems(y);
  for (int32_t i = 1; i <= n; ++i) {
    object p = ex[i], q = ey[i];
    if (p == q) continue;
    if (IS_INT(p) && IS_INT(q)) return p < q ? -1 : 1;
    int c = compare_objects(p, q);
    if (c != 0) return c;
  }
  if (lx == ly) return 0;
  return lx < ly ? -1 : 1;
}
