// The character an atom stands for where text is made of atoms (puts, printf's %s, a crash
// message): the low 8 bits of the value truncated toward zero, defined for every double.
// Beyond 2^63 the truncated value is still exact, so its low bits are taken from it, not from
// an integer conversion that could not hold it; infinities and NaN give 0.
#pragma once
#include <cmath>

inline int char_code(double d) {
  if (!std::isfinite(d)) return 0;
  double r = std::fmod(std::trunc(d), 256.0);   // exact for every finite double
  int c = int(r);
  return c < 0 ? c + 256 : c;
}
