/*
 * Exercises the operations that build, search and measure sequences. Results are mostly compared
 * as printed text, while block addresses, reference counts and slack are read directly where
 * sharing or in-place work matters. Operations that store a result take a pointer to the target
 * variable; naming the first operand's own variable is what lets a private block be extended.
 * Operands are borrowed, so a caller still owns them afterwards unless the target replaces them.
 * The last test runs a table of operations, slices, subscripts and arithmetic included, and
 * demands that two probe values end with the counts they began with.
 */
#include "core/seqops.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/arith.h"
#include "core/opcodes.h"
#include "core/record_codes.h"
#include "core/slices.h"
#include "core/subscripts.h"
#include "value_fixture.h"

namespace {

class SeqOps : public ValueTest {};

TEST_F(SeqOps, AppendGrowsInPlaceByAQuarter) {
  object s = S({});
  uint32_t block = ref_addr(s);
  append(s, 1, &s);
  // The empty sequence grows by 0 / 4 + 4 = 4 slots and the new element takes one, leaving 3.
  EXPECT_EQ(SEQ_PTR(s)->postfill, 3);
  EXPECT_EQ(show(s), "{1}");
  // Growth happens only when the slack is used up, each time by length/4 + 4.
  int32_t grows = 0, last_postfill = SEQ_PTR(s)->postfill;
  for (int k = 2; k <= 100; ++k) {
    int32_t len = SEQ_PTR(s)->length;
    append(s, k, &s);
    SeqBlock* p = SEQ_PTR(s);
    // The slack left before this append decides what to expect. From length 1 with 3 free slots,
    // the first growth comes at length 4 (4 / 4 + 4 = 5 new slots, 4 left after the append), then
    // at 9, 15, 22 and so on, nine times in this loop.
    if (last_postfill == 0) {
      ++grows;
      EXPECT_EQ(p->postfill, len / 4 + 4 - 1) << "at length " << len;
    } else {
      EXPECT_EQ(p->postfill, last_postfill - 1);
    }
    last_postfill = p->postfill;
  }
  EXPECT_GT(grows, 5);
  SeqBlock* p = SEQ_PTR(s);
  EXPECT_EQ(p->length, 100);
  for (int k = 1; k <= 100; ++k) EXPECT_EQ(elems(p)[k], k);
  // The end marker stands directly after the last element, although free slots follow it.
  EXPECT_EQ(elems(p)[101], NOVALUE);
  (void)block;
}

TEST_F(SeqOps, AppendAndPrependLeaveSharedValuesAlone) {
  object a = S({1, 2});
  object b = a;
  // The second reference makes the block shared, so the append into a has to build a new one.
  add_ref(b);
  append(a, 3, &a);
  EXPECT_EQ(show(a), "{1,2,3}");
  EXPECT_EQ(show(b), "{1,2}");
  // The copy is made with 2 / 4 + 4 = 4 spare slots, one of them used by the 3.
  EXPECT_EQ(SEQ_PTR(a)->postfill, 2 / 4 + 3);
  object t = NOVALUE;
  prepend(b, D(0.5), &t);
  EXPECT_EQ(show(t), "{0.5,1,2}");
  EXPECT_EQ(show(b), "{1,2}");
  // The copy put its slack in front: later prepends into the same variable stay in place.
  SeqBlock* p = SEQ_PTR(t);
  // Elements are four bytes wide, and base lies 12 bytes into the block when nothing is free in
  // front. Three slots are therefore still free here, and the two prepends below use two of them.
  EXPECT_EQ(p->base, off_of(p) + 12 + 4 * 3);
  uint32_t block = ref_addr(t);
  prepend(t, 0, &t);
  prepend(t, -1, &t);
  EXPECT_EQ(ref_addr(t), block);
  EXPECT_EQ(show(t), "{-1,0,0.5,1,2}");
  // s & s into s appends a copy of the old value.
  object s = S({7});
  append(s, s, &s);
  EXPECT_EQ(show(s), "{7,{7}}");
  EXPECT_FATAL(append(1, 2, &t), "first argument of append must be a sequence");
  EXPECT_FATAL(prepend(1, 2, &t), "first argument of prepend must be a sequence");
}

TEST_F(SeqOps, Concatenation) {
  object t = NOVALUE;
  concat(1, D(2.5), &t);
  EXPECT_EQ(show(t), "{1,2.5}");
  concat(S({1}), 2, &t);
  EXPECT_EQ(show(t), "{1,2}");
  concat(0, S({1}), &t);
  EXPECT_EQ(show(t), "{0,1}");
  concat(S({1, 2}), S({S({3})}), &t);
  EXPECT_EQ(show(t), "{1,2,{3}}");
  object s = S({1, 2});
  // Both operands and the target are the same variable, so the old elements must survive until the
  // result is complete.
  concat(s, s, &s);
  EXPECT_EQ(show(s), "{1,2,1,2}");
  // A long private sequence takes a short tail where it lies.
  object big = S({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  object tail = S({11, S({12})});
  uint32_t block = ref_addr(big);
  concat(big, tail, &big);
  EXPECT_EQ(show(big), "{1,2,3,4,5,6,7,8,9,10,11,{12}}");
  EXPECT_EQ(show(tail), "{11,{12}}");
  // Elements of the tail are shared, not copied deeply: {12} is now held by both tail and big.
  EXPECT_EQ(SEQ_PTR(elems(SEQ_PTR(tail))[2])->ref, 2);
  (void)block;
  object vals[] = {T("ab"), 0, S({}), S({S({1})})};
  // Only the outer level is joined: "ab" gives 97 and 98, the atom 0 stands for itself, {} adds
  // nothing and {{1}} adds {1}.
  EXPECT_EQ(show(concat_values(4, vals)), "{97,98,0,{1}}");
  // CONCAT_N operand words: x_n first; each names a record whose first word is the value.
  uint32_t recs = alloc(3 * kSymRecSize);
  *at<object>(recs) = 3;
  *at<object>(recs + kSymRecSize) = S({2});
  *at<object>(recs + 2 * kSymRecSize) = 1;
  // The result takes the words from last to first: 1, then the element of {2}, then 3.
  uint32_t words[] = {recs, recs + kSymRecSize, recs + 2 * kSymRecSize};
  EXPECT_EQ(show(concat_n(3, words)), "{1,2,3}");
}

TEST_F(SeqOps, RepeatAndLength) {
  object x = S({1});
  object r = repeat(x, 3);
  EXPECT_EQ(show(r), "{{1},{1},{1}}");
  // One reference belongs to x itself and one to each of the three elements.
  EXPECT_EQ(SEQ_PTR(x)->ref, 4);
  EXPECT_EQ(show(repeat('x', 0)), "{}");
  // A fractional count is truncated, 2.9 to 2.
  EXPECT_EQ(show(repeat(7, D(2.9))), "{7,7}");
  EXPECT_FATAL(repeat(0, -1), "repetition count must not be negative");
  EXPECT_FATAL(repeat(0, D(-1.0)), "repetition count must not be negative");
  EXPECT_FATAL(repeat(0, D(1073741824.0)), "repetition count is too large");
  EXPECT_FATAL(repeat(0, S({})), "repetition count must be an atom");
  EXPECT_EQ(length_of(T("abc")), 3);
  EXPECT_EQ(length_of(S({})), 0);
  EXPECT_FATAL(length_of(D(1.0)), "length of an atom is not defined");
}

TEST_F(SeqOps, FindAndMatch) {
  // Comparison is by value, so an integer equals a double of the same value.
  EXPECT_EQ(find(1, S({D(1.0)})), 1);
  EXPECT_EQ(find(T("ab"), S({T("a"), T("ab")})), 2);
  EXPECT_EQ(find(D(2.0), S({1, 2})), 2);
  // Only top-level elements are compared; the 3 inside {3} does not count.
  EXPECT_EQ(find(3, S({S({3}), 1})), 0);
  EXPECT_EQ(find(S({}), S({1, S({})})), 2);
  EXPECT_EQ(find(1, S({})), 0);
  EXPECT_FATAL(find(1, 2), "second argument of find() must be a sequence");
  EXPECT_EQ(match(T("lo"), T("hello")), 4);
  EXPECT_EQ(match(S({1, D(2.0)}), S({0, 1, 2})), 2);
  // A pattern longer than the text is an ordinary miss, not an error.
  EXPECT_EQ(match(T("hello!"), T("hello")), 0);
  EXPECT_FATAL(match(T(""), T("ab")), "first argument of match() must be a non-empty sequence");
  EXPECT_FATAL(match(1, T("ab")), "first argument of match() must be a sequence");
  EXPECT_FATAL(match(T("a"), 1), "second argument of match() must be a sequence");
}

TEST_F(SeqOps, SearchesFromAPosition) {
  EXPECT_EQ(find_from(3, S({3, 1, 3}), 2), 3);
  // A start one past the end is allowed and finds nothing; for length 1 that is 2, while 3 is an
  // error below.
  EXPECT_EQ(find_from(3, S({3}), 2), 0);
  EXPECT_EQ(find_from(1, S({1, 1}), D(1.9)), 1);
  EXPECT_EQ(find_from(1, S({}), 1), 0);
  EXPECT_EQ(find_from(D(1.0), S({1, 1, 2}), 2), 2);
  EXPECT_EQ(find_from(T("x"), S({T("x"), 0, T("x")}), 2), 3);
  EXPECT_FATAL(find_from(3, S({3}), 3), "third argument of find_from() is out of bounds (3)");
  EXPECT_FATAL(find_from(3, S({3}), 0), "third argument of find_from() is out of bounds (0)");
  // The position is truncated before the range check, so -0.5 is reported as 0.
  EXPECT_FATAL(find_from(3, S({3}), D(-0.5)), "third argument of find_from() is out of bounds (0)");
  EXPECT_FATAL(find_from(3, 3, S({})), "second argument of find_from() must be a sequence");
  EXPECT_FATAL(find_from(3, S({3}), S({})), "third argument of find_from() must be an atom");

  // The result counts from the start of the whole sequence, not from the starting position.
  EXPECT_EQ(match_from(T("ab"), T("abab"), 2), 3);
  EXPECT_EQ(match_from(T("ab"), T("ab"), 2), 0);
  EXPECT_EQ(match_from(T("ab"), T("ab"), 3), 0);
  EXPECT_FATAL(match_from(T(""), T("ab"), 1), "first argument of match_from() must be a non-empty sequence");
  // Position 9 is out of range too, but the empty pattern is reported first.
  EXPECT_FATAL(match_from(T(""), T("ab"), 9), "first argument of match_from() must be a non-empty sequence");
  EXPECT_FATAL(match_from(1, 2, 3), "first argument of match_from() must be a sequence");
  EXPECT_FATAL(match_from(T("a"), 2, S({})), "second argument of match_from() must be a sequence");
  EXPECT_FATAL(match_from(T("a"), T("a"), S({})), "third argument of match_from() must be an atom");
  EXPECT_FATAL(match_from(T("a"), T("a"), 3), "third argument of match_from() is out of bounds (3)");
}

// Every operation counts exactly: once its result and operands are dropped, two probe
// values (a sequence and a double, held as elements) are back to the one reference the
// test keeps.
TEST_F(SeqOps, ReferenceCountsBalance) {
  object x = S({1, 2});
  object d = D(0.5);
  auto with_probes = [&] {
    // S takes over the references it is given, so the three probe slots are paid for here: two for
    // x, one for d. Dropping the sequence gives them back.
    add_ref(x);
    add_ref(d);
    add_ref(x);
    return S({x, d, 3, x});
  };
  using Op = std::function<void()>;
  auto drop = [](object v) { release(v); };
  const std::pair<const char*, Op> ops[] = {
      {"append copy", [&] { object s = with_probes(), t = NOVALUE; append(s, x, &t); drop(s); drop(t); }},
      {"append in place", [&] { object s = with_probes(); append(s, d, &s); drop(s); }},
      {"prepend", [&] { object s = with_probes(); prepend(s, x, &s); prepend(s, d, &s); drop(s); }},
      {"concat", [&] { object s = with_probes(); concat(s, s, &s); object t = NOVALUE;
                       // The second concat into t must release the first result, because only the
                       // last one is dropped here.
                       concat(s, d, &t); concat(x, d, &t); drop(s); drop(t); }},
      {"concat_values", [&] { object s = with_probes(); object v[] = {s, x, d};
                              // The array only borrows its values, so s still has to be dropped.
                              drop(concat_values(3, v)); drop(s); }},
      {"repeat", [&] { drop(repeat(x, 5)); drop(repeat(d, 2)); }},
      {"slice copy", [&] { object s = with_probes(); drop(slice_copy(s, 1, 3)); drop(s); }},
      {"slice in place", [&] { object s = with_probes(); rhs_slice(s, 2, 3, &s); drop(s); }},
      {"assign slice", [&] { object s = with_probes(); object o = s; add_ref(o);
                             // Holding o forces the first assignment to copy s. The copy must
                             // count its elements anew, and each overwritten slot must give its
                             // reference back.
                             assign_slice(&s, 1, 2, d); assign_slice(&s, 3, 4, S({0, 0}));
                             drop(s); drop(o); }},
      {"assign subs", [&] { object s = with_probes(); object o = s; add_ref(o);
                            assign_subs(&s, 1, d); assign_subs(&s, 2, x); drop(s); drop(o); }},
      {"pointer chain", [&] { object s = S({with_probes()}); object o = s; add_ref(o);
                              // p leads to the slot of the inner sequence. Since o shares the
                              // outer one, writing through p must leave o's view and its counts
                              // intact.
                              object p = NOVALUE; lhs_subs1(&s, 1, &p); passign_subs(&p, 4, 0);
                              drop(s); drop(o); }},
      {"element-wise", [&] { object s = S({d, S({d, 1})}); add_ref(d); add_ref(d);
                             drop(binary_op(op::PLUS, s, d)); drop(unary_op(op::UMINUS, s)); drop(s); }},
      {"read", [&] { object s = with_probes(); drop(rhs_subs(s, 1)); drop(rhs_subs(s, 2)); drop(s); }},
  };
  for (const auto& [name, run] : ops) {
    run();
    // A count above 1 means a lost reference, one below 1 a release too many.
    EXPECT_EQ(SEQ_PTR(x)->ref, 1) << name;
    EXPECT_EQ(DBL_PTR(d)->ref, 1) << name;
  }
}

}  // namespace
