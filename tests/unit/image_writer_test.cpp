#include <gtest/gtest.h>

#include <vector>

#include "compiler/image_writer.h"
#include "core/alloc.h"
#include "core/object.h"

namespace {

std::vector<uint8_t> enc(object x) {
  std::vector<uint8_t> out;
  encode_literal(x, out);
  return out;
}

using Bytes = std::vector<uint8_t>;

}  // namespace

TEST(LiteralEncoding, IntegersTakeTheShortestForm) {
  alloc_init();
  struct Case { int32_t v; Bytes bytes; };
  const Case cases[] = {
      {-2, {0}},
      {0, {2}},
      {246, {248}},
      {247, {249, 0xF7, 0x80}},
      {-3, {249, 0xFD, 0x7F}},
      {-32768, {249, 0, 0}},
      {32767, {249, 0xFF, 0xFF}},
      {32768, {250, 0x00, 0x80, 0x80}},
      {-8388608, {250, 0, 0, 0}},
      {8388607, {250, 0xFF, 0xFF, 0xFF}},
      {8388608, {251, 0x00, 0x00, 0x80, 0x80}},
      {MININT, {251, 0x00, 0x00, 0x00, 0x40}},
      {MAXINT, {251, 0xFF, 0xFF, 0xFF, 0xBF}},
  };
  for (const Case& c : cases) EXPECT_EQ(enc(c.v), c.bytes) << c.v;
}

TEST(LiteralEncoding, DoublesWholeSingleAndDouble) {
  alloc_init();
  // A whole double in the integer range is written as that integer.
  EXPECT_EQ(enc(new_double(5.0)), (Bytes{7}));
  EXPECT_EQ(enc(new_double(-40000.0)), (Bytes{250, 0xC0, 0x63, 0x7F}));
  // A whole double outside the range keeps its floating form; 2^31 fits a single.
  EXPECT_EQ(enc(new_double(2147483648.0)), (Bytes{252, 0x00, 0x00, 0x00, 0x4F}));
  EXPECT_EQ(enc(new_double(0.5)), (Bytes{252, 0x00, 0x00, 0x00, 0x3F}));
  // 0.1 does not survive a round trip through single precision.
  EXPECT_EQ(enc(new_double(0.1)),
            (Bytes{253, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}));
}

TEST(LiteralEncoding, SequencesNestAndLongOnesUseFourByteCounts) {
  alloc_init();
  EXPECT_EQ(enc(new_string("")), (Bytes{254, 0}));
  SeqBlock* inner = new_sequence(1);
  elems(inner)[1] = new_double(1.5);
  SeqBlock* outer = new_sequence(2);
  elems(outer)[1] = 300;
  elems(outer)[2] = make_sequence_ref(inner);
  EXPECT_EQ(enc(make_sequence_ref(outer)),
            (Bytes{254, 2, 249, 0x2C, 0x81, 254, 1, 252, 0x00, 0x00, 0xC0, 0x3F}));

  SeqBlock* big = new_sequence(256);
  for (int i = 1; i <= 256; ++i) elems(big)[i] = 1;
  Bytes b = enc(make_sequence_ref(big));
  ASSERT_EQ(b.size(), 5u + 256u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 6), (Bytes{255, 0, 1, 0, 0, 3}));
}
