// The order of objects: atoms by value below all sequences, sequences element by element.
#pragma once
#include <cstdint>

#include "core/object.h"

// -1, 0 or 1.
int compare_objects(object a, object b);

// COMPARE: the integer -1, 0 or 1.
inline object compare(object a, object b) { return compare_objects(a, b); }

// EQUAL: 1 when a and b are equal objects, else 0.
inline bool equal_objects(object a, object b) {
  if (a == b) return true;
  if (IS_INT(a) && IS_INT(b)) return false;
  return compare_objects(a, b) == 0;
}
inline object equal(object a, object b) { return equal_objects(a, b) ? 1 : 0; }
