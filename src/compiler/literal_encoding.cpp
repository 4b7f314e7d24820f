// Shortest byte encoding of constant values for the literal block.
#include <cmath>
#include <cstring>

#include "compiler/image_writer.h"

namespace {

// Writes the low n bytes of u, lowest first: 0x80F7 with n = 2 gives F7 80.
void put_le(std::vector<uint8_t>& out, uint32_t u, int n) {
  for (int i = 0; i < n; ++i) out.push_back(uint8_t(u >> (8 * i)));
}

// Each longer form adds a bias so that its smallest value is stored as zero. 247 misses the
// one-byte range, so it becomes 249 followed by 247 + 32768 = 33015, the bytes F7 80.
void encode_int(int32_t v, std::vector<uint8_t>& out) {
  if (v >= -2 && v <= 246) {
    out.push_back(uint8_t(v + 2));
  } else if (v >= -32768 && v <= 32767) {
    out.push_back(249);
    put_le(out, uint32_t(v + 32768), 2);
  } else if (v >= -8388608 && v <= 8388607) {
    out.push_back(250);
    put_le(out, uint32_t(v + 8388608), 3);
  } else {
    out.push_back(251);
    // Unsigned addition wraps, so the bias cannot overflow: -2147483648 is stored as 0.
    put_le(out, uint32_t(v) + 0x80000000u, 4);
  }
}

}  // namespace

void encode_literal(object x, std::vector<uint8_t>& out) {
  if (IS_INT(x)) {
    encode_int(x, out);
  } else if (IS_DBL(x)) {
    double d = DBL_PTR(x)->value;
    // A whole double shares the integer's bytes, so 3.0 gives 5. The range test must precede the
    // int32_t conversion.
    if (d == std::floor(d) && d >= MININT_DBL && d <= MAXINT_DBL) {
      encode_int(int32_t(d), out);
      return;
    }
    float f = float(d);
    // 0.5 survives the round trip and takes five bytes; 0.1 does not and takes nine.
    if (double(f) == d) {
      out.push_back(252);
      uint32_t u;
      std::memcpy(&u, &f, 4);
      put_le(out, u, 4);
    } else {
      out.push_back(253);
      uint64_t u;
      std::memcpy(&u, &d, 8);
      put_le(out, uint32_t(u), 4);
      put_le(out, uint32_t(u >> 32), 4);
    }
  } else if (IS_SEQ(x)) {
    SeqBlock* s = SEQ_PTR(x);
    int32_t n = s->length;
    if (n <= 255) {
      out.push_back(254);
      out.push_back(uint8_t(n));
    } else {
      out.push_back(255);
      put_le(out, uint32_t(n), 4);
    }
    object* e = elems(s);
    for (int32_t i = 1; i <= n; ++i) encode_literal(e[i], out);
  } else {
    // NOVALUE never reaches the block (constants without a compile-time value get obj 0).
    encode_int(0, out);
  }
}
