/*
 * Checks reading, trimming and overwriting slices, both on variables and through pointers to
 * element slots. Reads and assignments are run against one table of bad bounds, because they must
 * report the same errors in the same order. Where a private block may be reused, the tests compare
 * its address and header fields; where it is shared, they check that the other holder still sees
 * the old value.
 */
#include "core/slices.h"

#include <gtest/gtest.h>

#include "value_fixture.h"

namespace {

class Slices : public ValueTest {};

TEST_F(Slices, ReadingBoundsAndEmptySlices) {
  object s = S({1, 2, 3, 4});
  object t = NOVALUE;
  rhs_slice(s, 2, 3, &t);
  EXPECT_EQ(show(t), "{2,3}");
  rhs_slice(s, 3, 2, &t);
  EXPECT_EQ(show(t), "{}");
  // An empty slice may start one past the end: with length 4, bounds 5 and 4 are accepted.
  rhs_slice(s, 5, 4, &t);
  EXPECT_EQ(show(t), "{}");
  rhs_slice(s, D(1.9), D(2.9), &t);
  EXPECT_EQ(show(t), "{1,2}");
  EXPECT_EQ(show(s), "{1,2,3,4}");
  EXPECT_EQ(show(slice_copy(S({}), 1, 0)), "{}");
}

TEST_F(Slices, ErrorsInTheirOrder) {
  object s = S({1, 2, 3});
  object t = NOVALUE;
  struct Case {
    object a, b;
    const char* msg;
  };
  // Several rows break more than one rule, which fixes the order of the checks. For 2 and 0 the
  // length is 0 - 2 + 1 = -1. Doubles beyond the 32-bit range are clamped to its ends, as the last
  // two rows show.
  const Case cases[] = {
      {S({}), 1, "slice lower index is not an atom"},
      {1, S({}), "slice upper index is not an atom"},
      {0, 2, "slice lower index is less than 1 (0)"},
      {0, -1, "slice lower index is less than 1 (0)"},
      {2, -1, "slice upper index is less than 0 (-1)"},
      {2, 0, "slice length is less than 0 (-1)"},
      {5, 4, "slice starts past end of sequence (5 > 3)"},
      {4, 4, "slice starts past end of sequence (4 > 3)"},
      {2, 4, "slice ends past end of sequence (4 > 3)"},
      {D(1.5), D(1e10), "slice ends past end of sequence (2147483647 > 3)"},
      {D(-1e10), 1, "slice lower index is less than 1 (-2147483648)"},
  };
  for (const Case& c : cases) {
    EXPECT_FATAL(rhs_slice(s, c.a, c.b, &t), c.msg);
    // Five elements fit none of these slices, so bounds must be checked before the lengths are
    // compared.
    object target = S({0, 0, 0, 0, 0});
    EXPECT_FATAL(assign_slice(&s, c.a, c.b, target), c.msg);
  }
  EXPECT_FATAL(rhs_slice(7, 1, 1, &t), "attempt to slice an atom");
  // Both arguments are wrong here; the index type is reported before the atom.
  EXPECT_FATAL(rhs_slice(7, S({}), 1, &t), "slice lower index is not an atom");
}

TEST_F(Slices, InPlaceTrimKeepsTheBlock) {
  object s = S({T("a"), 2, 3, 4, 5});
  object inner = elems(SEQ_PTR(s))[1];
  add_ref(inner);
  uint32_t block = ref_addr(s);
  rhs_slice(s, 2, 5, &s);                            // s = s[2..$]
  EXPECT_EQ(ref_addr(s), block);
  EXPECT_EQ(show(s), "{2,3,4,5}");
  EXPECT_EQ(SEQ_PTR(inner)->ref, 1);                 // the dropped element was released
  // Dropping one element in front moves base up by one four-byte slot instead of moving the
  // elements.
  EXPECT_EQ(SEQ_PTR(s)->base, block + 12 + 4);
  rhs_slice(s, 1, 3, &s);
  EXPECT_EQ(ref_addr(s), block);
  // The element cut off at the end becomes slack, and the end marker moves forward to index 4.
  EXPECT_EQ(SEQ_PTR(s)->postfill, 1);
  EXPECT_EQ(elems(SEQ_PTR(s))[4], NOVALUE);
  // Shared: copied, the other holder keeps the whole value.
  object other = s;
  add_ref(other);
  rhs_slice(s, 2, 3, &s);
  EXPECT_EQ(show(s), "{3,4}");
  EXPECT_EQ(show(other), "{2,3,4}");
  // A small slice of a large private block is copied rather than kept.
  object big = S({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
  uint32_t big_block = ref_addr(big);
  rhs_slice(big, 1, 1, &big);
  EXPECT_NE(ref_addr(big), big_block);
  EXPECT_EQ(show(big), "{1}");
}

TEST_F(Slices, Assigning) {
  object s = S({1, 2, 3, 4});
  object other = s;
  add_ref(other);
  object x = D(0.5);
  assign_slice(&s, 2, 3, x);
  EXPECT_EQ(show(s), "{1,0.5,0.5,4}");
  EXPECT_EQ(DBL_PTR(x)->ref, 3);                     // counted once per element
  EXPECT_EQ(show(other), "{1,2,3,4}");
  assign_slice(&s, 3, 4, S({S({9}), 8}));
  EXPECT_EQ(show(s), "{1,0.5,{9},8}");
  // Overwriting element 3 released one of the two references held by s.
  EXPECT_EQ(DBL_PTR(x)->ref, 2);
  assign_slice(&s, 5, 4, S({}));                     // empty slice at the end
  EXPECT_EQ(show(s), "{1,0.5,{9},8}");
  // The source is the value being overwritten, so its elements must outlive the assignment.
  assign_slice(&s, 1, 4, s);                         // s[1..$] = s
  EXPECT_EQ(show(s), "{1,0.5,{9},8}");
  EXPECT_FATAL(assign_slice(&s, 1, 2, S({1, 2, 3})), "lengths do not match on assignment to slice (2 != 3)");
  object atom = 1;
  EXPECT_FATAL(assign_slice(&atom, 1, 1, 0), "attempt to slice an atom");
}

TEST_F(Slices, PointerForms) {
  object s = S({S({1, 2, 3})});
  // A pointer is the offset of an element slot, carried as an object; here it names the slot
  // holding {1,2,3}.
  uint32_t slot = off_of(&elems(SEQ_PTR(s))[1]);
  object p = object(slot);
  EXPECT_EQ(show(passign_op_slice(p, 2, 3)), "{2,3}");
  passign_slice(&p, 1, 2, 0);
  // The assignment uses up the pointer and leaves 0 in it.
  EXPECT_EQ(p, 0);
  EXPECT_EQ(show(s), "{{0,0,3}}");
}

}  // namespace
