/*
 * Reads and assigns elements of hand-built sequences, checking results, reference counts and exact
 * fatal messages. Assignment copies a sequence that has another holder, so the tests raise counts
 * with add_ref to force a copy. Nested assignment goes in steps: lhs_subs1 yields a pointer to a
 * slot of the variable's sequence, lhs_subs goes down one level, and passign_subs stores through
 * the last pointer.
 */
#include "core/subscripts.h"

#include <gtest/gtest.h>

#include "value_fixture.h"

namespace {

class Subscripts : public ValueTest {};

TEST_F(Subscripts, ReadingElements) {
  object s = S({10, D(2.5), S({7})});
  EXPECT_EQ(rhs_subs(s, 1), 10);
  EXPECT_EQ(rhs_subs(s, D(1.9)), 10);                // truncated
  object e = rhs_subs(s, 3);
  EXPECT_EQ(show(e), "{7}");
  EXPECT_EQ(SEQ_PTR(e)->ref, 2);                     // the reader holds a reference
  EXPECT_FATAL(rhs_subs(s, 0), "subscript value 0 is out of bounds, reading from a sequence of length 3");
  EXPECT_FATAL(rhs_subs(s, 4), "subscript value 4 is out of bounds, reading from a sequence of length 3");
  // The message shows the subscript as given, 0.5, not the 0 it truncates to.
  EXPECT_FATAL(rhs_subs(s, D(0.5)),
               "subscript value 0.5 is out of bounds, reading from a sequence of length 3");
  EXPECT_FATAL(rhs_subs(s, D(1e20)),
               "subscript value 1e+20 is out of bounds, reading from a sequence of length 3");
  EXPECT_FATAL(rhs_subs(s, S({1})), "subscript must be an atom\n(reading an element of a sequence)");
  EXPECT_FATAL(rhs_subs(5, 1), "attempt to subscript an atom\n(reading from it)");
}

TEST_F(Subscripts, AssigningCopiesOnlyWhenShared) {
  object a = S({1, 2, 3});
  object b = a;
  add_ref(b);                                        // two variables hold the sequence
  assign_subs(&a, 2, D(9.5));
  EXPECT_EQ(show(a), "{1,9.5,3}");
  EXPECT_EQ(show(b), "{1,2,3}");
  EXPECT_NE(a, b);
  EXPECT_EQ(SEQ_PTR(b)->ref, 1);
  // Keeping the old handle lets the next check tell a change in place from a fresh copy with equal
  // contents.
  object before = a;
  assign_subs(&a, D(3.2), 7);                        // private now: changed where it lies
  EXPECT_EQ(a, before);
  EXPECT_EQ(show(a), "{1,9.5,7}");
  // s[1] = s stores the old value of s into its own private copy.
  object s = S({1, 2});
  // Storing in place here would make the sequence contain itself.
  assign_subs(&s, 1, s);
  EXPECT_EQ(show(s), "{{1,2},2}");
  EXPECT_FATAL(assign_subs(&a, 4, 0),
               "subscript value 4 is out of bounds, assigning to a sequence of length 3");
  EXPECT_FATAL(assign_subs(&a, S({}), 0), "subscript must be an atom\n(assigning to subscript of a sequence)");
  object atom = 3;
  EXPECT_FATAL(assign_subs(&atom, 1, 0), "attempt to subscript an atom\n(assigning to it)");
}

TEST_F(Subscripts, PointerChainChangesOnlyThePrivatePath) {
  // s[2][1][2] = 99 where s and an inner level are shared with other holders.
  object inner = S({5, 6});
  object mid = S({inner});
  object s = S({1, mid});
  object other = s;
  add_ref(other);
  object mid_holder = mid;
  add_ref(mid_holder);
  object p = NOVALUE, q = NOVALUE;
  // s has two holders, so its top level is copied; mid then has several holders too, and the next
  // step copies it in turn.
  lhs_subs1(&s, 2, &p);
  lhs_subs(&p, 1, &q);
  EXPECT_EQ(show(plength(q)), "2");
  // inner is still reachable through the old mid, so it is copied before 99 goes in; the pointer
  // ends as 0.
  passign_subs(&q, 2, 99);
  EXPECT_EQ(q, 0);
  EXPECT_EQ(show(s), "{1,{{5,99}}}");
  EXPECT_EQ(show(other), "{1,{{5,6}}}");
  EXPECT_EQ(show(mid_holder), "{{5,6}}");
  // op= reads through the pointer with the reading checks.
  lhs_subs1(&s, 2, &p);
  object e = passign_op_subs(p, 1);
  EXPECT_EQ(show(e), "{5,99}");
  EXPECT_FATAL(passign_op_subs(p, 2), "subscript value 2 is out of bounds, reading from a sequence of length 1");
  EXPECT_FATAL(lhs_subs1(&s, 1, &p), "attempt to subscript an atom\n(assigning to it)");
  EXPECT_FATAL(lhs_subs1(&s, 3, &p), "subscript value 3 is out of bounds, assigning to a sequence of length 2");
  uint32_t slot = alloc(8);                          // a slot holding an atom
  *at<object>(slot) = 4;
  EXPECT_FATAL(plength(object(slot)), "length of an atom is not defined");
}

TEST_F(Subscripts, CopyTempLeavesTheVariableUntilAssignedBack) {
  object s = S({S({1, 2})});
  object c = NOVALUE, p = NOVALUE;
  // The pointer leads into the copy held by c, so the store below must not reach s.
  lhs_subs1_copy(s, 1, &p, &c);
  passign_subs(&p, 1, 7);
  EXPECT_EQ(show(c), "{{7,2}}");
  EXPECT_EQ(show(s), "{{1,2}}");
  EXPECT_EQ(SEQ_PTR(s)->ref, 1);
}

TEST_F(Subscripts, PointerTempDropsTheValueItHeld) {
  object s = S({S({1})});
  object p = s;                                      // a reused temporary still holds s
  add_ref(p);
  // s counts 2 here because of p; overwriting p without releasing its old value would leak that
  // reference.
  lhs_subs1(&s, 1, &p);
  EXPECT_EQ(SEQ_PTR(s)->ref, 1);
  passign_subs(&p, 1, 2);
  EXPECT_EQ(show(s), "{{2}}");
}

}  // namespace
