/*
 * Runs a table of object pairs through compare_objects in both directions and through equal, then
 * compares sequences nested 300000 levels deep.
 */
#include "core/compare.h"

#include <gtest/gtest.h>

#include "value_fixture.h"

namespace {

class Compare : public ValueTest {};

TEST_F(Compare, OrderOfObjects) {
  struct Case {
    object a, b;
    int want;
  };
  const Case cases[] = {
      {5, S({}), -1},
      {S({}), D(1e300), 1},
      {S({1, 2}), S({1, 2, 0}), -1},
      {S({1, 3}), S({1, 2, 9}), 1},
      {S({1, 2}), S({1, 2}), 0},
      {S({1}), S({D(1.0)}), 0},
      {S({S({1}), 2}), S({S({1}), 3}), -1},
      {S({S({})}), S({5}), 1},                      // a sequence element above an atom
      {-3, 2, -1},
      {D(2.5), 2, 1},
      {2, D(2.0), 0},
      {T("abc"), T("abd"), -1},
      {T("b"), T("abc"), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_objects(c.a, c.b), c.want) << show(c.a) << " vs " << show(c.b);
    // Swapping the operands must negate the result: -1 becomes 1, and 0 stays 0.
    EXPECT_EQ(compare_objects(c.b, c.a), -c.want) << show(c.b) << " vs " << show(c.a);
    EXPECT_EQ(equal(c.a, c.b), c.want == 0 ? 1 : 0);
  }
  object s = S({1, 2});
  EXPECT_EQ(equal(s, s), 1);
  EXPECT_EQ(compare(4, 4), 0);
}

TEST_F(Compare, DeeplyNestedSequences) {
  // a and b are built separately, so their equality has to be found by descending to the innermost
  // atom. There c differs from them, 2 against 1.
  object a = S({1}), b = S({1}), c = S({2});
  for (int k = 0; k < 300000; ++k) {
    a = S({a});
    b = S({b});
    c = S({c});
  }
  EXPECT_EQ(compare_objects(a, b), 0);
  EXPECT_EQ(compare_objects(a, c), -1);
  EXPECT_EQ(compare_objects(S({c, 0}), S({a})), 1);
}

}  // namespace
