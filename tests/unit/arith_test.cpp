/*
 * Checks the interpreter's operators on integers, doubles and nested sequences, along with truth
 * tests and random numbers. Most results are turned into text by show() and compared as strings,
 * so a test fixes the representation as well as the value: "5" is an integer and "5.0" a double.
 * Tables drive the atom cases, while sequences and the special division routines are spelled out
 * call by call. Inputs that must stop the program are matched against their error message.
 */
#include "core/arith.h"

#include <gtest/gtest.h>

#include "core/opcodes.h"
#include "core/random.h"
#include "value_fixture.h"

namespace {

class Arith : public ValueTest {};

// Operands are stored as doubles so that one table can hold integers, fractions and values beyond
// the integer range; atom_arg turns them into objects.
struct BinCase {
  int op;
  double a, b;           // whole values in the integer range are passed as integers
  bool a_dbl, b_dbl;     // force a double operand
  const char* want;
};

// Fractions such as 1.5 and whole values outside the integer range become doubles without the
// flag. -0.0 passes both tests and would turn into integer 0, losing its sign, so rows that need
// it must set the flag.
object atom_arg(double v, bool dbl) {
  if (!dbl && v == std::floor(v) && v >= MININT_DBL && v <= MAXINT_DBL) return object(v);
  return D(v);
}

// The kind of result can depend on the operands and not just on whether the value fits. 1073741823
// + 1 is one past the largest integer and becomes a double, but 127 * 4194304 is a double too
// although 532676608 would fit, while 127 * 4194303 stays an integer. Powers behave alike: 2^29 is
// an integer, 3^5 gives 243.0. Bit operations drop fractions (1.9 | 4 is 1 | 4 = 5) and read the
// result as signed, so 2147483648.0 | 0 shows as -2147483648.0.
TEST_F(Arith, AtomResultsAndOverflowIntoDoubles) {
  const BinCase cases[] = {
      {op::PLUS, 1073741823, 1, 0, 0, "1073741824.0"},
      {op::PLUS, -1073741824, -1, 0, 0, "-1073741825.0"},
      {op::PLUS, 5, 1.5, 0, 0, "6.5"},
      {op::PLUS, 2, 3, 0, 1, "5.0"},                   // a double stays a double
      {op::MINUS, -1073741824, 1, 0, 0, "-1073741825.0"},
      {op::MINUS, 1073741823, -1, 0, 0, "1073741824.0"},
      {op::MINUS, 10, 3, 0, 0, "7"},
      {op::MULTIPLY, 100, 100, 0, 0, "10000"},
      {op::MULTIPLY, 70000, 10000, 0, 0, "700000000.0"},
      {op::MULTIPLY, 10000, 70000, 0, 0, "700000000.0"},
      {op::MULTIPLY, 32767, 16383, 0, 0, "536821761"},
      {op::MULTIPLY, 127, 4194303, 0, 0, "532676481"},
      {op::MULTIPLY, 127, 4194304, 0, 0, "532676608.0"},   // outside the bands: double
      {op::MULTIPLY, 200, 20000, 0, 0, "4000000"},
      {op::MULTIPLY, 4194303, -128, 0, 0, "-536870784"},
      {op::MULTIPLY, 4194304, 2, 0, 0, "8388608.0"},
      {op::MULTIPLY, 40000, 40000, 0, 0, "1600000000.0"},
      {op::DIVIDE, 7, 2, 0, 0, "3.5"},
      {op::DIVIDE, 6, 2, 0, 0, "3"},
      {op::DIVIDE, -1073741824, -1, 0, 0, "1073741824.0"},
      {op::DIVIDE, -1073741824, 2, 0, 0, "-536870912"},
      {op::DIVIDE, 1073741823, 1073741822, 0, 0, "1.000000001"},
      {op::DIVIDE, 0, -5, 0, 0, "0"},
      {op::DIVIDE, 1, -0.0, 0, 1, "-inf"},                // -0.0 does not count as zero
      {op::REMAINDER, -7, 2, 0, 0, "-1"},
      {op::REMAINDER, 7, -2, 0, 0, "1"},
      {op::REMAINDER, 7.5, 2, 0, 0, "1.5"},
      {op::REMAINDER, -7.5, 2, 0, 0, "-1.5"},
      {op::POWER, 2, 29, 0, 0, "536870912"},
      {op::POWER, 2, 30, 0, 0, "1073741824.0"},
      {op::POWER, -178, 4, 0, 0, "1003875856"},
      {op::POWER, 179, 4, 0, 0, "1026625681.0"},
      {op::POWER, 5, 0, 0, 0, "1"},
      {op::POWER, 3, 5, 0, 0, "243.0"},
      {op::POWER, 2, -1, 0, 0, "0.5"},
      {op::POWER, -8, 3, 0, 1, "-512.0"},
      {op::POWER, 4, 0.5, 0, 0, "2.0"},
      {op::LESS, 1, 1.5, 0, 0, "1"},
      {op::GREATEREQ, 2, 2, 0, 1, "1"},
      {op::EQUALS, 3, 3, 0, 1, "1"},
      {op::NOTEQ, 3, 3, 0, 0, "0"},
      {op::LESSEQ, 4, 3, 0, 0, "0"},
      {op::GREATER, -1, -2, 0, 0, "1"},
      {op::AND, 2, 0.5, 0, 0, "1"},
      {op::AND, 2, 0, 0, 1, "0"},
      {op::OR, 0, 0, 1, 0, "0"},
      {op::OR, 0, -0.0, 0, 1, "1"},                      // -0.0 counts as nonzero
      {op::XOR, 1, 2, 0, 0, "0"},
      {op::XOR, 1, 0, 0, 1, "1"},
      {op::AND_BITS, -1, 255, 0, 0, "255"},
      {op::OR_BITS, 2147483648.0, 0, 0, 0, "-2147483648.0"},
      {op::AND_BITS, 4294967295.0, 1073741824.0, 0, 0, "1073741824.0"},
      {op::XOR_BITS, -2147483648.0, 1, 0, 0, "-2147483647.0"},
      {op::OR_BITS, 1.9, 4, 0, 0, "5"},
      {op::XOR_BITS, 6, 3, 0, 0, "5"},
  };
  for (const BinCase& c : cases) {
    object r = binary_op(c.op, atom_arg(c.a, c.a_dbl), atom_arg(c.b, c.b_dbl));
    // The operator name and operands are printed on failure, since the line number is the same for
    // every row.
    EXPECT_EQ(show(r), c.want) << op_info[c.op].name << " " << c.a << " " << c.b;
  }
}

struct UnCase {
  int op;
  double x;
  bool dbl;
  const char* want;
};

// Negating the smallest integer leaves the integer range and gives a double. FLOOR turns 2.0 into
// integer 2 but leaves 1073741823.0 a double, and SQRT, LOG, COS and ARCTAN give doubles even for
// whole results. NOT of -0.0 is 0 because the operator counts -0.0 as nonzero.
TEST_F(Arith, UnaryResults) {
  const UnCase cases[] = {
      {op::UMINUS, -1073741824, 0, "1073741824.0"},
      {op::UMINUS, 5, 0, "-5"},
      {op::UMINUS, 2.5, 0, "-2.5"},
      {op::NOT, 0, 0, "1"},
      {op::NOT, 0, 1, "1"},
      {op::NOT, -0.0, 1, "0"},
      {op::NOT, 7, 0, "0"},
      {op::NOT_BITS, 0, 0, "-1"},
      {op::NOT_BITS, 0, 1, "-1"},
      {op::NOT_BITS, 1073741824.0, 0, "-1073741825.0"},
      {op::FLOOR, -3.5, 0, "-4"},
      {op::FLOOR, 1073741823.5, 0, "1073741823.0"},
      {op::FLOOR, 7, 0, "7"},
      {op::FLOOR, 2.0, 1, "2"},
      {op::SQRT, 4, 0, "2.0"},
      {op::LOG, 1, 0, "0.0"},
      {op::COS, 0, 0, "1.0"},
      {op::ARCTAN, 0, 1, "0.0"},
  };
  for (const UnCase& c : cases) {
    object r = unary_op(c.op, atom_arg(c.x, c.dbl));
    EXPECT_EQ(show(r), c.want) << op_info[c.op].name << " " << c.x;
  }
}

// An atom is combined with each element at every depth, and sequences of equal length are paired
// by position. Each element chooses its own representation: {1073741823,-5} + 1 gives a double
// beside an integer.
TEST_F(Arith, ElementWiseOverSequences) {
  EXPECT_EQ(show(binary_op(op::PLUS, S({1, 2, 3}), 1)), "{2,3,4}");
  EXPECT_EQ(show(binary_op(op::PLUS, S({1, 2}), S({10, 20}))), "{11,22}");
  EXPECT_EQ(show(binary_op(op::MINUS, 10, S({1, S({2, D(0.5)})}))), "{9,{8,9.5}}");
  EXPECT_EQ(show(binary_op(op::MULTIPLY, S({70000, 2}), 10000)), "{700000000.0,20000}");
  EXPECT_EQ(show(binary_op(op::EQUALS, S({1, 2}), S({1, 3}))), "{1,0}");
  EXPECT_EQ(show(binary_op(op::LESS, S({}), S({}))), "{}");
  EXPECT_EQ(show(unary_op(op::UMINUS, S({1, S({-1073741824}), D(1.5)}))), "{-1,{1073741824.0},-1.5}");
  EXPECT_EQ(show(unary_op(op::FLOOR, S({D(-0.5), 3}))), "{-1,3}");
  EXPECT_EQ(show(binary_op(op::PLUS, S({1073741823, -5}), 1)), "{1073741824.0,-4}");
  EXPECT_EQ(show(binary_op(op::MULTIPLY, S({S({40000})}), S({S({40000})}))), "{{1600000000.0}}");
  EXPECT_EQ(show(binary_op(op::POWER, S({2, 2}), S({29, 30}))), "{536870912,1073741824.0}");
  object a = S({1, 2});
  // Passing one sequence as both operands would expose a result written in place, because a would
  // then change as well.
  object r = binary_op(op::PLUS, a, a);
  EXPECT_EQ(show(a), "{1,2}");                       // operands are not changed
  EXPECT_EQ(show(r), "{2,4}");
  // A fresh result has a single owner; a higher count would mean a reference that is never
  // released.
  EXPECT_EQ(SEQ_PTR(r)->ref, 1);
}

// Nesting depth costs no machine stack: {{{...{1}...}}} 300000 levels deep.
TEST_F(Arith, DeeplyNestedOperands) {
  const int depth = 300000;
  object x = S({1});
  // Starts at 1 because x already has one level, so the loop ends with exactly depth levels.
  for (int k = 1; k < depth; ++k) x = S({x});
  // The outer sequences pair up by length 1, then the atom 0.5 spreads down through all remaining
  // levels to the innermost 1, giving 1.5.
  object sum = binary_op(op::PLUS, x, S({D(0.5)}));
  object neg = unary_op(op::UMINUS, x);
  int levels = 0;
  object p = sum, q = neg;
  // Walks down in a loop and calls show() only on the innermost atoms. Elements are counted from
  // 1, and sum and neg stay untouched while p and q step through them.
  while (IS_SEQ(p)) {
    ++levels;
    ASSERT_EQ(SEQ_PTR(p)->length, 1);
    p = elems(SEQ_PTR(p))[1];
    q = elems(SEQ_PTR(q))[1];
  }
  EXPECT_EQ(levels, depth);
  EXPECT_EQ(show(p), "1.5");
  EXPECT_EQ(show(q), "-1");
}

// The message names the left length first. In the second case the outer lengths agree and the
// mismatch, 1 against 2, is found one level down. A single bad element ends the whole operation,
// even after 1 / 1 has succeeded.
TEST_F(Arith, ElementWiseErrors) {
  EXPECT_FATAL(binary_op(op::PLUS, S({1, 2}), S({1, 2, 3})),
               "sequence lengths are not the same (2 != 3)");
  EXPECT_FATAL(binary_op(op::PLUS, S({S({1}), 2}), S({S({1, 2}), 2})),
               "sequence lengths are not the same (1 != 2)");
  EXPECT_FATAL(binary_op(op::DIVIDE, S({1, 2}), S({1, 0})), "attempt to divide by 0");
  EXPECT_FATAL(binary_op(op::REMAINDER, S({1}), 0),
               "can't get remainder of a number divided by 0");
}

// These sit on the edges of the accepted ranges: 4294967296.0 is one above the largest 32-bit
// unsigned value and -2147483649.0 one below the smallest signed one. A negative base needs a
// whole exponent, so -8 to the power 1/3 fails while the table above accepts -8 to the power 3.0.
// SQRT refuses -0.0, unlike the C library's sqrt.
TEST_F(Arith, Failures) {
  EXPECT_FATAL(binary_op(op::DIVIDE, 7, 0), "attempt to divide by 0");
  EXPECT_FATAL(binary_op(op::DIVIDE, 7, D(0.0)), "attempt to divide by 0");
  EXPECT_FATAL(binary_op(op::DIVIDE, 7, D(4.9e-324)), "attempt to divide by 0");   // upper word zero
  EXPECT_FATAL(binary_op(op::REMAINDER, D(1.5), D(0.0)),
               "can't get remainder of a number divided by 0");
  EXPECT_FATAL(binary_op(op::POWER, 0, 0), "can't raise 0 to power <= 0");
  EXPECT_FATAL(binary_op(op::POWER, 0, -2), "can't raise 0 to power <= 0");
  EXPECT_FATAL(binary_op(op::POWER, D(0.0), D(-0.5)), "can't raise 0 to power <= 0");
  EXPECT_FATAL(binary_op(op::POWER, -8, D(1.0 / 3)), "can't raise negative number to non-integer power");
  EXPECT_FATAL(unary_op(op::SQRT, -1), "attempt to take square root of a negative number");
  EXPECT_FATAL(unary_op(op::SQRT, D(-0.0)), "attempt to take square root of a negative number");
  EXPECT_FATAL(unary_op(op::LOG, 0), "may only take log of a positive number");
  EXPECT_FATAL(unary_op(op::LOG, D(-2.0)), "may only take log of a positive number");
  EXPECT_FATAL(binary_op(op::AND_BITS, D(4294967296.0), 1), "bitwise operations are limited to 32-bit numbers");
  EXPECT_FATAL(unary_op(op::NOT_BITS, D(-2147483649.0)), "bitwise operations are limited to 32-bit numbers");
  // Zero may still be raised to a positive power, which marks the other side of the refusals
  // above.
  EXPECT_EQ(show(binary_op(op::POWER, D(0.0), 2)), "0.0");
}

// floor_div rounds towards minus infinity: -7 / 2 is -3.5 and gives -4, where C++ integer division
// gives -3. div2 keeps the fraction instead, so -7 gives -3.5.
TEST_F(Arith, FusedDivisions) {
  EXPECT_EQ(show(floor_div(7, 2)), "3");
  EXPECT_EQ(show(floor_div(-7, 2)), "-4");
  EXPECT_EQ(show(floor_div(7, -2)), "-4");
  EXPECT_EQ(show(floor_div(-1073741824, -1)), "1073741824.0");
  EXPECT_EQ(show(floor_div(D(7.5), 2)), "3");
  EXPECT_EQ(show(floor_div(S({7, -7}), 2)), "{3,-4}");
  EXPECT_FATAL(floor_div(1, 0), "attempt to divide by 0");
  EXPECT_EQ(show(floor_div2(-7)), "-4");
  EXPECT_EQ(show(floor_div2(D(5.0))), "2");
  EXPECT_EQ(show(div2(6)), "3");
  EXPECT_EQ(show(div2(-7)), "-3.5");
  EXPECT_EQ(show(div2(S({4, 5}))), "{2,2.5}");
}

// is_true treats -0.0 as false, whereas the NOT and OR operators count it as nonzero, so the two
// must not be swapped for each other. Sequences are refused even where binary_op would compare
// them element by element.
TEST_F(Arith, Conditions) {
  EXPECT_TRUE(is_true(3));
  EXPECT_FALSE(is_true(0));
  EXPECT_FALSE(is_true(D(0.0)));
  EXPECT_FALSE(is_true(D(-0.0)));                   // conditions compare with 0.0
  EXPECT_TRUE(is_true(D(1e-300)));
  EXPECT_FATAL(is_true(S({})), "true/false condition must be an ATOM");
  EXPECT_TRUE(relation_holds(op::LESS, 1, D(1.5)));
  EXPECT_FALSE(relation_holds(op::EQUALS, D(2.0), 3));
  EXPECT_FATAL(relation_holds(op::LESS, S({1}), 2), "true/false condition must be an ATOM");
}

// With a limit of 1 there is only one possible result, whatever the seed.
TEST_F(Arith, RandomRangeAndSeeding) {
  for (int k = 0; k < 50; ++k) EXPECT_EQ(rand_int(1), 1);
  set_rand(5);
  object first[4];
  for (object& v : first) v = rand_int(1000);
  // Seeding again with the same number must replay the same draws, so the first four are saved
  // before this call.
  set_rand(5);
  for (object v : first) EXPECT_EQ(rand_int(1000), v);
  for (int k = 0; k < 200; ++k) {
    object v = rand_object(D(6.9));                 // truncated to 6
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 6);
  }
  // A sequence argument yields one draw per element.
  object r = rand_object(S({10, D(3.0)}));
  EXPECT_EQ(SEQ_PTR(r)->length, 2);
  EXPECT_FATAL(rand_int(0), "argument to rand() must be >= 1");
  // rand_int and rand_object word the same refusal differently. 0.5 fails because it truncates to
  // 0.
  EXPECT_FATAL(rand_object(0), "argument to rand must be >= 1");
  EXPECT_FATAL(rand_object(D(0.5)), "argument to rand must be >= 1");
  EXPECT_FATAL(rand_object(D(1073741824.0)), "argument to rand must be <= 1073741823");
}

TEST_F(Arith, GeneratorSequenceFromSeed) {
  // set_rand(0): seed1 1, seed2 998; first step by hand: seed1 = 40014, seed2 = 40692 * 998.
  set_rand(0);
  uint32_t g = next_random();
  uint32_t s1 = 40014, s2 = 40692u * 998u;
  // The upper 16 bits come from the first seed and the lower 16 from the second. Here s1 * 2 is
  // 80028, which masks to 65536, and s2 is 40610616, which shifts down to 2478, so g must be
  // 68014.
  EXPECT_EQ(g, ((s1 * 2u) & 0xFFFF0000u) | ((s2 >> 14) & 0xFFFFu));
}

}  // namespace
