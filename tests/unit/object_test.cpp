/*
 * Checks the 32-bit object encoding and the reference-counted blocks behind sequences and doubles.
 * The tests build values by hand, run a core operation on them and then look at the raw block:
 * length, count, postfill, front slack and the NOVALUE that follows the last element. Counts are
 * kept by hand here, so a second holder needs its own add_ref, and a test gives its counts back
 * with release. Several tests compare live_blocks before and after to show that the counts
 * balance. The fixture sets up the allocator and the file table before each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/alloc.h"
#include "core/object.h"
#include "runtime/file_table.h"

namespace {

struct ObjectTest : ::testing::Test {
  void SetUp() override {
    alloc_init();
    file_table_init();   // fatal errors are reported on the standard error file
  }
};

// Elements go in from index 1 without add_ref, so the new sequence takes over the count the caller
// held on each reference. A caller that must keep an element after the sequence is released has to
// add a count of its own first.
object seq_of(std::initializer_list<object> xs) {
  SeqBlock* s = new_sequence(int32_t(xs.size()));
  int i = 1;
  for (object x : xs) elems(s)[i++] = x;
  return make_sequence_ref(s);
}

TEST_F(ObjectTest, EncodingBoundaries) {
  // NOVALUE passes IS_ATOM but is neither an integer nor a reference, so a false IS_INT does not
  // prove that there is a block to follow.
  struct Case { object x; bool is_int, is_atom, is_seq, is_dbl; } cases[] = {
      {MAXINT, true, true, false, false},
      {MININT, true, true, false, false},
      {0, true, true, false, false},
      {-1, true, true, false, false},
      {NOVALUE, false, true, false, false},
      {object(0xBFFFFFFEu), false, true, false, true},    // highest double reference
      {object(0xA0000000u), false, true, false, true},
      {object(0x9FFFFFFFu), false, false, true, false},   // highest sequence reference
      {object(0x80000000u), false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.x));
    EXPECT_EQ(IS_INT(c.x), c.is_int);
    EXPECT_EQ(IS_ATOM(c.x), c.is_atom);
    EXPECT_EQ(IS_SEQ(c.x), c.is_seq);
    EXPECT_EQ(IS_DBL(c.x), c.is_dbl);
    EXPECT_EQ(IS_REF(c.x), c.is_seq || c.is_dbl);
  }
}

TEST_F(ObjectTest, IntegerResultsOutsideTheRangeBecomeDoubles) {
  // MAXINT is 1073741823 and MININT is -1073741824, so the first and last cases both come to
  // 1073741824, one above the range, and the middle one is one below it.
  struct Case { int64_t v; } cases[] = {{int64_t(MAXINT) + 1}, {int64_t(MININT) - 1}, {-int64_t(MININT)}};
  for (auto c : cases) {
    object r = make_int_or_double(c.v);
    ASSERT_TRUE(IS_DBL(r));
    EXPECT_EQ(DBL_PTR(r)->value, double(c.v));
    release(r);
  }
  EXPECT_EQ(make_int_or_double(MAXINT), MAXINT);
  EXPECT_EQ(make_int_or_double(MININT), MININT);
}

TEST_F(ObjectTest, DemoteDouble) {
  // A double is demoted when it is whole and lies within MININT..MAXINT: 1073741823.0 becomes an
  // integer and 1073741824.0 does not. Negative zero becomes plain 0. Otherwise the same reference
  // comes back.
  struct Case { double d; bool demotes; int32_t i; } cases[] = {
      {5.0, true, 5}, {5.5, false, 0}, {1073741824.0, false, 0}, {1073741823.0, true, MAXINT},
      {-1073741824.0, true, MININT}, {-1073741825.0, false, 0}, {-0.0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    object x = new_double(c.d);
    object r = demote_double(x);
    if (c.demotes) EXPECT_EQ(r, c.i);
    else EXPECT_EQ(r, x);
    release(x);
  }
  EXPECT_EQ(demote_double(7), 7);
}

TEST_F(ObjectTest, GetIntTruncatesTowardZero) {
  object a = new_double(-2.9), b = new_double(3.99), c = new_double(4294967295.0);
  EXPECT_EQ(get_int(a), -2);
  EXPECT_EQ(get_int(b), 3);
  // 4294967295.0 is outside the integer range and so has to be a double, while -1 is a plain
  // integer; both give the same 32 address bits.
  EXPECT_EQ(get_address("t", c), 0xFFFFFFFFu);
  EXPECT_EQ(get_address("t", -1), 0xFFFFFFFFu);
  release(a), release(b), release(c);
}

TEST_F(ObjectTest, SequenceInAnIntegerPlaceIsFatal) {
  object s = new_string("ab");
  // The fatal exit happens in a child process, so s keeps its count in this one and is still
  // released at the end.
  EXPECT_EXIT(get_int(s), testing::ExitedWithCode(1), "an integer was expected, not a sequence");
  EXPECT_EXIT(get_address("peek", s), testing::ExitedWithCode(1),
              "peek: an integer was expected, not a sequence");
  EXPECT_EXIT(new_sequence(MAX_SEQ_LEN + 1), testing::ExitedWithCode(1),
              "Your program has run out of memory.\nOne moment please...");
  release(s);
}

TEST_F(ObjectTest, FreshSequenceLayout) {
  object e = new_string("");
  SeqBlock* s = SEQ_PTR(e);
  EXPECT_EQ(s->length, 0);
  EXPECT_EQ(s->ref, 1);
  EXPECT_EQ(s->postfill, 0);
  EXPECT_EQ(base_offset(s), 12u);
  // An empty sequence carries the end mark too: with length 0 it sits at index 1.
  EXPECT_EQ(elems(s)[1], NOVALUE);
  EXPECT_EQ(ref_addr(e) % 8, 0u);
  // Characters are stored as unsigned bytes, so 0xFF becomes 255 and not -1.
  object t = new_string("\xff\x80z");
  EXPECT_EQ(elems(SEQ_PTR(t))[1], 255);
  EXPECT_EQ(elems(SEQ_PTR(t))[2], 128);
  EXPECT_EQ(elems(SEQ_PTR(t))[4], NOVALUE);
  EXPECT_GE(block_size(ref_addr(t)), seq_bytes(3));
  release(e), release(t);
}

TEST_F(ObjectTest, CopyOnWriteLeavesTheOtherHolderAlone) {
  const uint64_t live = live_blocks();
  object inner = new_string("x");
  object d = new_double(2.5);
  object a = seq_of({1, inner, d});
  object b = a;               // a second variable holds the same sequence
  // Assigning an object copies just the 32-bit reference; the second holder has to be counted by
  // hand, or copy_for_write would see a private block.
  add_ref(b);
  ASSERT_EQ(SEQ_PTR(a)->ref, 2);
  b = copy_for_write(b);      // the copy replaces b's value
  EXPECT_NE(a, b);
  EXPECT_EQ(SEQ_PTR(a)->ref, 1);
  EXPECT_EQ(SEQ_PTR(b)->ref, 1);
  // The copy holds the same nested blocks as the original, so each of them gains one count, and
  // release(b) below takes it away again.
  EXPECT_EQ(SEQ_PTR(inner)->ref, 2);
  EXPECT_EQ(DBL_PTR(d)->ref, 2);
  assign_slot(&elems(SEQ_PTR(b))[1], 99);
  EXPECT_EQ(elems(SEQ_PTR(a))[1], 1);
  EXPECT_EQ(elems(SEQ_PTR(b))[4], NOVALUE);
  release(b);
  EXPECT_EQ(SEQ_PTR(inner)->ref, 1);
  EXPECT_EQ(DBL_PTR(d)->ref, 1);
  release(a);
  EXPECT_EQ(live_blocks(), live);
}

TEST_F(ObjectTest, AssigningAVariableToItselfIsSafe) {
  object slot = new_string("keep");
  // The block has a count of 1, so dropping the old value before counting the new one would free
  // the very block that is being stored.
  assign_slot(&slot, slot);
  EXPECT_EQ(SEQ_PTR(slot)->ref, 1);
  EXPECT_EQ(elems(SEQ_PTR(slot))[1], 'k');
  release(slot);
}

TEST_F(ObjectTest, AppendToEmptyPrivateSequenceGrowsToFourSlots) {
  object s = make_sequence_ref(new_sequence(0));
  append_in_place(s, 7);
  SeqBlock* p = SEQ_PTR(s);
  EXPECT_EQ(p->length, 1);
  // Growing at length L gives room for L + L/4 + 4 elements. With L = 0 that is 4, and the append
  // uses one of them.
  EXPECT_EQ(p->postfill, 3);
  EXPECT_EQ(elems(p)[1], 7);
  EXPECT_EQ(elems(p)[2], NOVALUE);
  EXPECT_GE(block_size(ref_addr(s)), 12 + 4 * (4 + 2u));
  release(s);
}

TEST_F(ObjectTest, AppendsGrowOnlyWhenPostfillRunsOut) {
  object s = make_sequence_ref(new_sequence(0));
  std::vector<int32_t> grown_at, expected;
  // Replays the growth rule without the library: capacity runs 0, 4, 9, 15, 22, 31 and so on, and
  // a growth is expected whenever the length has reached it.
  for (int32_t L = 0, cap = 0; L < 100; ++L)
    if (L == cap) expected.push_back(L), cap = L + L / 4 + 4;
  for (int32_t i = 0; i < 100; ++i) {
    SeqBlock* p = SEQ_PTR(s);
    const int32_t L = p->length;
    const bool must_grow = p->postfill == 0;
    append_in_place(s, i);
    // Fetched again because an append that grows may put the elements in another block.
    p = SEQ_PTR(s);
    if (must_grow) {
      grown_at.push_back(L);
      EXPECT_EQ(p->postfill, L / 4 + 3) << "after growing at length " << L;
    }
  }
  EXPECT_EQ(grown_at, expected);
  SeqBlock* p = SEQ_PTR(s);
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(elems(p)[i + 1], i);
  EXPECT_EQ(elems(p)[101], NOVALUE);
  release(s);
}

TEST_F(ObjectTest, AppendAndPrependCopiesLeaveSlack) {
  object src = new_string("abcdefghij");         // L = 10
  object d = new_double(1.5);
  // append_copy takes over one count on d, so the test adds one to keep d for itself; after a is
  // released the count is back to 1.
  add_ref(d);
  object a = append_copy(src, d);
  EXPECT_EQ(SEQ_PTR(a)->length, 11);
  EXPECT_EQ(SEQ_PTR(a)->postfill, 10 / 4 + 3);
  EXPECT_EQ(elems(SEQ_PTR(a))[11], d);
  EXPECT_EQ(elems(SEQ_PTR(a))[12], NOVALUE);
  EXPECT_EQ(SEQ_PTR(src)->length, 10);

  object p = prepend_copy(src, 'z');
  SeqBlock* b = SEQ_PTR(p);
  EXPECT_EQ(b->length, 11);
  EXPECT_EQ(b->postfill, 0);
  // The spare room of a prepend copy lies before the first element and not after the last: 10/4 +
  // 3 = 5 slots in front, none behind.
  EXPECT_EQ(front_slack(b), 10 / 4 + 3);
  EXPECT_EQ(elems(b)[1], 'z');
  EXPECT_EQ(elems(b)[2], 'a');
  EXPECT_EQ(elems(b)[12], NOVALUE);
  // The front slack takes exactly L/4 + 3 more prepends in place.
  const uint32_t block = ref_addr(p);
  for (int k = 0; k < 10 / 4 + 3; ++k) {
    ASSERT_TRUE(has_front_slack(SEQ_PTR(p)));
    prepend_in_place(p, k);
  }
  EXPECT_FALSE(has_front_slack(SEQ_PTR(p)));
  EXPECT_EQ(ref_addr(p), block);
  EXPECT_EQ(SEQ_PTR(p)->length, 16);
  // The prepends put 0 to 4 in front one after the other, so the last one comes first and 'z' has
  // moved from index 1 to 6.
  EXPECT_EQ(elems(SEQ_PTR(p))[1], 4);
  EXPECT_EQ(elems(SEQ_PTR(p))[6], 'z');
  // Appending to a block with front slack keeps the slack where it is.
  append_in_place(p, '!');
  EXPECT_EQ(elems(SEQ_PTR(p))[17], '!');
  EXPECT_EQ(elems(SEQ_PTR(p))[1], 4);
  release(a), release(p), release(src);
  EXPECT_EQ(DBL_PTR(d)->ref, 1);
  release(d);
}

TEST_F(ObjectTest, ConcatInPlaceAndCopy) {
  const uint64_t live = live_blocks();
  object a = new_string("0123456789abcdefghijklmnopqrstuv");   // 32 long
  object b = new_string("XYZ");
  // The left side must be more than eight times as long as the right: 32 > 8 * 3 holds.
  EXPECT_TRUE(concat_in_place_ok(a, b));
  concat_in_place(a, b);
  EXPECT_EQ(SEQ_PTR(a)->length, 35);
  EXPECT_EQ(SEQ_PTR(a)->postfill, 32 / 4 + 4 - 3);   // grew once by a quarter
  EXPECT_EQ(elems(SEQ_PTR(a))[33], 'X');
  EXPECT_EQ(elems(SEQ_PTR(a))[36], NOVALUE);
  // s & s on itself reads the elements as they were.
  concat_in_place(a, a);
  // The size rule would turn this call down, as 35 is not above 8 * 35, but the result is still
  // right: the rule picks the cheaper way and does not guard correctness.
  ASSERT_EQ(SEQ_PTR(a)->length, 70);
  for (int i = 1; i <= 35; ++i) ASSERT_EQ(elems(SEQ_PTR(a))[i + 35], elems(SEQ_PTR(a))[i]);
  EXPECT_FALSE(concat_in_place_ok(b, a));         // 3 > 8 * 70 fails
  object c = concat_copy(b, a);
  EXPECT_EQ(SEQ_PTR(c)->length, 73);
  EXPECT_EQ(SEQ_PTR(c)->postfill, 0);
  EXPECT_EQ(elems(SEQ_PTR(c))[4], '0');
  EXPECT_EQ(elems(SEQ_PTR(c))[74], NOVALUE);
  release(a), release(b), release(c);
  EXPECT_EQ(live_blocks(), live);
}

TEST_F(ObjectTest, FreeingDeepNestingNeedsNoStack) {
  // Every level is {child, shared, 2.5}: the walk must come back to each parent at the
  // right position to release the elements after the child.
  constexpr int kDepth = 100000;
  const uint64_t live = live_blocks();
  object shared = new_string("shared");
  object x = new_double(0.5);
  for (int i = 0; i < kDepth; ++i) {
    add_ref(shared);
    x = seq_of({x, shared, new_double(2.5)});
  }
  ASSERT_EQ(SEQ_PTR(shared)->ref, kDepth + 1);
  // Taken just before the release so that the difference covers this walk alone. A sequence block
  // adds 2 to the counter and a double adds 1, which gives 300001 for 100000 sequences and 100001
  // doubles.
  const int32_t before = alloc_state::cache_count;
  release(x);
  EXPECT_EQ(SEQ_PTR(shared)->ref, 1);
  // Every freed sequence block and every double went to a cache.
  EXPECT_EQ(alloc_state::cache_count - before, 2 * kDepth + kDepth + 1);
  release(shared);
  EXPECT_EQ(live_blocks(), live);
}

TEST_F(ObjectTest, StoreDoubleReusesOnlyAPrivateBlock) {
  object v = new_double(1.0);
  const object block = v;
  store_double(&v, 2.5);                    // private: same block, new value
  EXPECT_EQ(v, block);
  EXPECT_EQ(DBL_PTR(v)->value, 2.5);
  object other = v;                         // now shared
  add_ref(other);
  store_double(&v, 3.5);
  // The shared block keeps 2.5 for the other holder; v gave up its count on it and moved to a new
  // block.
  EXPECT_NE(v, block);
  EXPECT_EQ(DBL_PTR(other)->value, 2.5);
  EXPECT_EQ(DBL_PTR(other)->ref, 1);
  EXPECT_EQ(DBL_PTR(v)->value, 3.5);
  object s = 7;
  store_double(&s, 0.5);                    // an integer slot gets a fresh double
  EXPECT_TRUE(IS_DBL(s));
  release(v), release(other), release(s);
}

TEST_F(ObjectTest, FillRepeatCountsOnce) {
  object s = new_string("r");
  object slots[5];
  fill_repeat(slots, s, 5);
  // One count for s itself and five for the slots.
  EXPECT_EQ(SEQ_PTR(s)->ref, 6);
  for (object o : slots) EXPECT_EQ(o, s);
  for (object o : slots) release(o);
  release(s);
}

#ifdef TX_ALLOC_DEBUG
TEST_F(ObjectTest, DebugModeReportsCountErrors) {
  object s = new_string("gone");
  SEQ_PTR(s)->ref = 0;
  EXPECT_DEATH(release(s), "release of sequence block .* whose count is 0");
  // The failing release ran in a child process, so the block is still here with the count of 0 set
  // above. Putting 1 back lets the next release free it properly.
  SEQ_PTR(s)->ref = 1;
  release(s);
  EXPECT_DEATH(release(s), "count|freed");
}
#endif

}  // namespace
