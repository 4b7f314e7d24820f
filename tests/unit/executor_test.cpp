// The dispatch loop on small hand-built images: each instruction family's main path and
// errors, for-loop specialisation, recursion, routine ids, and the type and init checks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "core/code_shadow.h"
#include "exec_image_fixture.h"

using testing::ExitedWithCode;

namespace {

// An atom reduced to two facts, its representation and its value. The value alone can't tell
// integer 3 from double 3.0, so the tests compare is_int separately.
struct Num { bool is_int; double v; };
// Accepts atoms only: whatever is not an integer goes straight to atom_value, so a sequence or
// NOVALUE must not be passed in.
Num num(object x) { return {IS_INT(x), IS_INT(x) ? double(x) : atom_value(x)}; }

// Chooses the literal form by value, not by how the case spells it: 2.0 becomes an integer literal
// just as 2 does, 1.5 becomes a double, and whole numbers of 1e9 or more, such as 1073741823, are
// also written as doubles.
int32_t lit(Image& img, double v) {
  return v == std::floor(v) && std::fabs(v) < 1e9 ? img.lit_int(int32_t(v)) : img.lit_double(v);
}

}  // namespace

// Runs one instruction per image: operands a and b are constants, the result lands in global t,
// and CALL_BACK_RETURN hands control back to the test. A new image for each case keeps t and the
// loaded code from carrying over.
TEST(ExecOps, BinaryOperationsOnIntegersAndDoubles) {
  struct Case { int32_t opcode; double a, b; bool is_int; double want; };
  // The is_int column pins down when a result leaves integer form. 1073741823 + 1 and -1073741824
  // - 1 step outside the integer range and become doubles, 6 / 2 comes back as integer 3, yet
  // 70000 * 10000 is expected as a double although 700000000 would fit. REMAINDER keeps the sign
  // of the dividend (-7 by 2 gives -1), while FLOOR_DIV rounds down (-7 by 2 gives -4).
  const Case cases[] = {
      {op::PLUS, 2, 3, true, 5},
      {op::PLUS, 1073741823, 1, false, 1073741824.0},
      {op::PLUS, 1.5, 1, false, 2.5},
      {op::MINUS, 2, 5, true, -3},
      {op::MINUS, -1073741824, 1, false, -1073741825.0},
      {op::MULTIPLY, 100, 100, true, 10000},
      {op::MULTIPLY, 70000, 10000, false, 700000000.0},
      {op::DIVIDE, 7, 2, false, 3.5},
      {op::DIVIDE, 6, 2, true, 3},
      {op::DIVIDE, -6, 2, true, -3},
      {op::REMAINDER, -7, 2, true, -1},
      {op::FLOOR_DIV, 7, 2, true, 3},
      {op::FLOOR_DIV, -7, 2, true, -4},
      {op::POWER, 2, 29, true, 536870912},
      {op::LESS, 1, 2, true, 1},
      {op::GREATEREQ, 1, 2, true, 0},
      {op::EQUALS, 2.0, 2, true, 1},
      {op::NOTEQ, 2, 2, true, 0},
      {op::AND, 0, 5, true, 0},
      {op::OR, 0, 5, true, 1},
      {op::XOR, 3, 5, true, 0},
      {op::AND_BITS, -1, 255, true, 255},
      {op::OR_BITS, 8, 1, true, 9},
      {op::XOR_BITS, 12, 10, true, 6},
  };
  for (const Case& c : cases) {
    Image img;
    int32_t T = img.toplevel();
    int32_t a = lit(img, c.a), b = lit(img, c.b), t = img.var("t");
    img.recs[size_t(T)].code.op({c.opcode, a, b, t, op::CALL_BACK_RETURN});
    img.load();
    img.run();
    Num r = num(img.value(t));
    // Checked apart from the value because num() widens integers to double, so a result in the
    // wrong form would still pass the comparison below.
    EXPECT_EQ(r.is_int, c.is_int) << op_info[c.opcode].name << " " << c.a << " " << c.b;
    EXPECT_EQ(r.v, c.want) << op_info[c.opcode].name << " " << c.a << " " << c.b;
  }
}

TEST(ExecOps, UnaryAndFusedOperations) {
  struct Case { int32_t opcode; double a; bool is_int; double want; };
  // Negating -1073741824 must give a double, since 1073741824 is one above the largest integer.
  // SQRT of 4 stays a double although it is whole, unlike DIV2 of 8, which gives integer 4. RAND
  // is tested with 1 because that leaves a single possible result.
  const Case cases[] = {
      {op::UMINUS, 5, true, -5},
      {op::UMINUS, -1073741824, false, 1073741824.0},
      {op::NOT, 0, true, 1},
      {op::NOT, 2.5, true, 0},
      {op::NOT_BITS, 0, true, -1},
      {op::FLOOR, -3.5, true, -4},
      {op::FLOOR, 7, true, 7},
      {op::SQRT, 4, false, 2.0},
      {op::PLUS1, 1073741823, false, 1073741824.0},
      {op::PLUS1, 4, true, 5},
      {op::DIV2, 7, false, 3.5},
      {op::DIV2, 8, true, 4},
      {op::FLOOR_DIV2, -7, true, -4},
      {op::RAND, 1, true, 1},
  };
  for (const Case& c : cases) {
    Image img;
    int32_t T = img.toplevel();
    int32_t a = lit(img, c.a), t = img.var("t");
    // The instruction length decides the layout: three words are opcode, operand and target, while
    // the longer form has a placeholder word, written as 0, between operand and target. Leaving it
    // out would make the target word be read from the wrong place.
    int32_t len = op_info[c.opcode].len;
    if (len == 3) img.recs[size_t(T)].code.op({c.opcode, a, t});
    else img.recs[size_t(T)].code.op({c.opcode, a, 0, t});
    img.recs[size_t(T)].code.op({op::CALL_BACK_RETURN});
    img.load();
    img.run();
    Num r = num(img.value(t));
    EXPECT_EQ(r.is_int, c.is_int) << op_info[c.opcode].name << " " << c.a;
    EXPECT_EQ(r.v, c.want) << op_info[c.opcode].name << " " << c.a;
  }
}

// Covers the _I forms, whose target must end up an integer. Values are compared as raw object
// words, so 42 held as a double would not match.
TEST(ExecOps, IntegerTargetsHoldOnlyIntegers) {
  Image img;
  int32_t T = img.toplevel();
  int32_t a = img.lit_int(40), b = img.lit_int(2), big = img.lit_int(1073741823);
  int32_t x = img.var("x"), y = img.var("y"), z = img.var("z");
  // Two separate stretches of code share this routine, each closed by its own CALL_BACK_RETURN.
  // run() covers the first, and the second is entered by address because it ends in a fatal error.
  img.recs[size_t(T)].code.op({op::PLUS_I, a, b, x, op::MINUS_I, a, b, y, op::PLUS1_I, a, 0, z,
                               op::CALL_BACK_RETURN, op::PLUS1_I, big, 0, z, op::CALL_BACK_RETURN});
  img.load();
  img.run();
  EXPECT_EQ(img.value(x), 42);
  EXPECT_EQ(img.value(y), 38);
  EXPECT_EQ(img.value(z), 41);
  // Three four-word instructions and one CALL_BACK_RETURN take 13 words, so the second PLUS1_I
  // starts 13 words, or 52 bytes, past the code start. It runs in a child process, so the fatal
  // exit leaves this process and its image alone.
  EXPECT_REPORT(toplevel_routine->code + 4 * 13, 1, "type_check failure, z is 1073741824");
}

// Each division family instruction must stop the program with exit code 1 and its own wording in
// the report; REMAINDER has a different message from the other two.
TEST(ExecOps, ZeroDivisorsAreFatal) {
  struct Case { int32_t opcode; const char* message; };
  const Case cases[] = {
      {op::DIVIDE, "attempt to divide by 0"},
      {op::REMAINDER, "Can't get remainder of a number divided by 0"},
      {op::FLOOR_DIV, "attempt to divide by 0"},
  };
  for (const Case& c : cases) {
    Image img;
    int32_t T = img.toplevel();
    int32_t a = img.lit_int(7), z = img.lit_int(0), t = img.var("t");
    img.recs[size_t(T)].code.op({c.opcode, a, z, t, op::CALL_BACK_RETURN});
    img.load();
    // A start of 0 stands for the top-level code start. run() is not called here, since the fatal
    // exit would end the test process itself.
    EXPECT_REPORT(0, 1, c.message) << op_info[c.opcode].name;
  }
}

// One program exercises building, sharing, subscripting and length, and the final values show the
// order of effects. The brace instructions take their operands last element first, so x, y, z =
// 10, 20, 30 gives {30, 20, 10}.
TEST(ExecSequences, BracesBuildInOperandOrderAndFastSubscripts) {
  Image img;
  int32_t T = img.toplevel();
  int32_t x = img.lit_int(10), y = img.lit_int(20), z = img.lit_int(30);
  int32_t one = img.lit_int(1), three = img.lit_int(3), nine = img.lit_int(99);
  int32_t s = img.var("s"), p = img.var("p"), e = img.var("e"), n = img.var("n"), q = img.var("q");
  img.recs[size_t(T)].code.op({op::RIGHT_BRACE_N, 3, x, y, z, s,      // s = {30, 20, 10}
                               op::RIGHT_BRACE_2, x, y, p,            // p = {20, 10}
                               op::ASSIGN, s, q,                      // q shares s
                               op::ASSIGN_SUBS, s, one, nine,         // copy-on-write
                               op::RHS_SUBS, s, three, e,
                               op::LENGTH, s, n,
                               op::ASSIGN_SUBS, p, one, p,            // p[1] = p
                               op::CALL_BACK_RETURN});
  img.load();
  img.run();
  // Copies out the raw element words, with subscripts running from 1 to length. Comparing these
  // words directly works for integer elements; a nested sequence has to be unpacked by a second
  // call, as is done for p[1] below.
  auto elems_of = [](object v) {
    std::vector<object> out;
    SeqBlock* b = SEQ_PTR(v);
    for (int32_t i = 1; i <= b->length; ++i) out.push_back(elems(b)[i]);
    return out;
  };
  // s and q shared one block when s[1] was set to 99. The store had to give s its own copy, so q
  // still shows 30 in first place.
  EXPECT_EQ(elems_of(img.value(s)), (std::vector<object>{99, 20, 10}));
  EXPECT_EQ(elems_of(img.value(q)), (std::vector<object>{30, 20, 10}));
  std::vector<object> pv = elems_of(img.value(p));
  ASSERT_EQ(pv.size(), 2u);
  // p[1] = p must store the value p had before the assignment. The result is {{20, 10}, 10}, not a
  // sequence that contains itself.
  EXPECT_EQ(elems_of(pv[0]), (std::vector<object>{20, 10}));
  EXPECT_EQ(pv[1], 10);
  EXPECT_EQ(img.value(e), 10);
  EXPECT_EQ(img.value(n), 3);
}

TEST(ExecConditions, JumpsTakenAndNotTaken) {
  // Each case: the instruction falls through (the flag is set) or jumps past the flag.
  struct Case { int32_t opcode; double a, b; bool falls_through; };
  // The relation jumps fall through when the relation holds, so LESS_IFW with 1 and 2 goes on
  // while 2 and 1 jumps. NOT_IFW is the reverse of IF and falls through on 0. Any nonzero atom
  // counts as true, including 0.0001 and -2.
  const Case cases[] = {
      {op::IF, 0, 0, false},        {op::IF, 3, 0, true},
      {op::IF, 0.0001, 0, true},    {op::WHILE, 1, 0, true},
      {op::WHILE, 0, 0, false},     {op::WHILE, -2, 0, true},
      {op::LESS_IFW, 1, 2, true},   {op::LESS_IFW, 2, 1, false},
      {op::LESS_IFW, 1.5, 2, true}, {op::GREATER_IFW, 1.5, 2, false},
      {op::EQUALS_IFW, 2, 2.0, true}, {op::NOTEQ_IFW_I, 2, 2, false},
      {op::LESSEQ_IFW_I, 2, 2, true}, {op::GREATEREQ_IFW_I, 1, 2, false},
      {op::NOT_IFW, 0, 0, true},    {op::NOT_IFW, 5, 0, false},
      {op::NOT_IFW, 0.5, 0, false}, {op::SC1_AND_IF, 0, 0, false},
      {op::SC1_AND_IF, 1, 0, true}, {op::SC1_OR_IF, 1, 0, false},
      {op::SC1_OR_IF, 0, 0, true},
  };
  for (const Case& c : cases) {
    Image img;
    int32_t T = img.toplevel();
    int32_t a = lit(img, c.a), b = lit(img, c.b), one = img.lit_int(1), flag = img.var("flag");
    Code& code = img.recs[size_t(T)].code;
    // The shape tells how many words stand before the jump target: one operand for SJ, two for the
    // others. For SJ instructions b is still added as a symbol but no instruction refers to it.
    Shape sh = op_info[c.opcode].shape;
    int32_t j;
    if (sh == Shape::SJ) {
      code.op({c.opcode, a});
      j = code.hole();
    } else if (c.opcode == op::SC1_AND_IF || c.opcode == op::SC1_OR_IF) {
      // The target operand of the short-circuit forms is flag itself. SC1_OR_IF with 1 jumps and
      // must leave flag different from 1, so the case also shows that this form does not store its
      // truth value on the jump, unlike SC1_OR in the next test.
      code.op({c.opcode, a, flag});
      j = code.hole();
    } else {
      code.op({c.opcode, a, b});
      j = code.hole();
    }
    code.op({op::ASSIGN, one, flag});
    // The target is the word after the ASSIGN, so a taken jump skips the one instruction that sets
    // flag to 1.
    code.patch(j, code.pos());
    code.op({op::CALL_BACK_RETURN});
    img.load();
    img.run();
    EXPECT_EQ(img.value(flag) == 1, c.falls_through) << op_info[c.opcode].name << " " << c.a << " " << c.b;
  }
}

TEST(ExecConditions, ShortCircuitStoresItsResult) {
  struct Case { int32_t opcode; int32_t a; bool jumps; int32_t stored; };
  // In stored, -1 means that t must remain NOVALUE. SC1_AND and SC1_OR write t only when they
  // jump, because then the result is settled: 0 for the AND, 1 for the OR. The SC2 forms have no
  // jump and write the second operand's truth value, so 7 is stored as 1.
  const Case cases[] = {
      {op::SC1_AND, 0, true, 0}, {op::SC1_AND, 7, false, -1},
      {op::SC1_OR, 7, true, 1},  {op::SC1_OR, 0, false, -1},
      {op::SC2_AND, 7, false, 1}, {op::SC2_OR, 0, false, 0},
  };
  for (const Case& c : cases) {
    Image img;
    int32_t T = img.toplevel();
    int32_t a = img.lit_int(c.a), t = img.var("t"), passed = img.var("passed"), one = img.lit_int(1);
    Code& code = img.recs[size_t(T)].code;
    // Word indexes start at 1, so 0 can serve as "this instruction has no jump to patch".
    int32_t j = 0;
    if (op_info[c.opcode].shape == Shape::SSJ) {
      code.op({c.opcode, a, t});
      j = code.hole();
    } else {
      code.op({c.opcode, a, t});
    }
    code.op({op::ASSIGN, one, passed});
    if (j) code.patch(j, code.pos());
    code.op({op::CALL_BACK_RETURN});
    img.load();
    img.run();
    // passed is set to 1 by the instruction right after the tested one, so a value other than 1
    // means that instruction was jumped over.
    EXPECT_EQ(img.value(passed) != 1, c.jumps) << op_info[c.opcode].name << " " << c.a;
    EXPECT_EQ(img.value(t), c.stored == -1 ? NOVALUE : c.stored) << op_info[c.opcode].name << " " << c.a;
  }
}

// Comparing "ab" with 1 in LESS_IFW yields a sequence rather than one truth value, so it must fail
// with the same message as a sequence given directly to IF, WHILE or NOT_IFW.
TEST(ExecConditions, SequenceConditionIsFatal) {
  for (int32_t opcode : {op::IF, op::WHILE, op::LESS_IFW, op::NOT_IFW}) {
    Image img;
    int32_t T = img.toplevel();
    int32_t s = img.lit_string("ab"), one = img.lit_int(1);
    Code& code = img.recs[size_t(T)].code;
    if (opcode == op::LESS_IFW) code.op({opcode, s, one});
    else code.op({opcode, s});
    int32_t j = code.hole();
    // The jump leads to the very next instruction, so either outcome of the condition would return
    // normally. Exit code 1 can therefore come only from the condition being rejected.
    code.patch(j, code.pos());
    code.op({op::CALL_BACK_RETURN});
    img.load();
    EXPECT_REPORT(0, 1, "true/false condition must be an ATOM")
        << op_info[opcode].name;
  }
}

namespace {
// for v = ini to lim by inc do count += 1; total += v end for
struct LoopImage {
  Image img;
  int32_t T, count, total, v, end_word;
  // Builds, loads and runs the loop at once, so an object of this type already holds the results.
  // A loop that never ends must not be constructed at all.
  LoopImage(double ini, double lim, double inc, int32_t for_op = op::FOR) {
    T = img.toplevel();
    int32_t a = lit(img, ini), b = lit(img, lim), c = lit(img, inc), zero = img.lit_int(0);
    count = img.var("count");
    total = img.var("total");
    v = img.var("v", SC_GLOOP_VAR);
    Code& code = img.recs[size_t(T)].code;
    // The loop start takes increment, limit and initial value in that order, then the routine and
    // the loop variable. With two three-word ASSIGNs in front, the loop start is word 7, its exit
    // target word 13 and the body word 14.
    code.op({op::ASSIGN, zero, count, op::ASSIGN, zero, total, for_op, c, b, a, T, v});
    int32_t exit_hole = code.hole();
    int32_t body = code.pos();
    code.op({op::PLUS1, count, 0, count, op::PLUS, total, v, total});
    // Remembered so that the tests can read this word after the run. It is written as
    // ENDFOR_INT_UP1 at first, and the loop start may replace it with another end opcode. The body
    // is eight words, so this is word 22.
    end_word = code.pos();
    code.op({op::ENDFOR_INT_UP1, body, b, v, c});
    // The exit target is the word after the five-word loop end, which is where a loop with no
    // iterations goes directly.
    code.patch(exit_hole, code.pos());
    code.op({op::CALL_BACK_RETURN});
    img.load();
    img.run();
  }
};
}  // namespace

// Checks iteration count, sum of the loop variable and the end opcode left in the code. For 1 to
// 10 by 3 the variable takes 1, 4, 7, 10, giving 4 iterations, a total of 22 and ENDFOR_INT_UP,
// since the step is not 1.
TEST(ExecLoops, LoopStartChoosesTheLoopEnd) {
  struct Case { double ini, lim, inc; int32_t iterations; double total; int32_t end_op; };
  // Fractional operands lead to ENDFOR_UP or ENDFOR_DOWN by the sign of the step. So does the loop
  // from 1073741820 to 1073741823, although its values are whole: the next value, 1073741824, no
  // longer fits an integer. Its total, 4 * 1073741820 + 6 = 4294967286, is a double as well.
  const Case cases[] = {
      {1, 10, 1, 10, 55, op::ENDFOR_INT_UP1},
      {1, 0, 1, 0, 0, op::ENDFOR_INT_UP1},            // skipped: the end is left alone
      {10, 1, -1, 10, 55, op::ENDFOR_INT_DOWN1},
      {1, 10, 3, 4, 22, op::ENDFOR_INT_UP},
      {10, 1, -4, 3, 18, op::ENDFOR_INT_DOWN},
      {5, 5, 0, -1, 0, op::ENDFOR_INT_UP},              // runs forever: not run here
      {1073741820, 1073741823, 1, 4, 4294967286.0, op::ENDFOR_UP},
      {1.5, 3, 1, 2, 4.0, op::ENDFOR_UP},
      {3, 1.5, -1, 2, 5.0, op::ENDFOR_DOWN},
      {1, 2, 0.5, 3, 4.5, op::ENDFOR_UP},
      {1, 0.5, 1, 0, 0, op::ENDFOR_INT_UP1},
  };
  for (const Case& c : cases) {
    // Must come before LoopImage is constructed, because the constructor runs the loop. A step of
    // 0 would keep v at 5 and never pass the limit.
    if (c.iterations < 0) continue;
    LoopImage L(c.ini, c.lim, c.inc);
    EXPECT_EQ(L.img.value(L.count), c.iterations) << c.ini << " to " << c.lim << " by " << c.inc;
    EXPECT_EQ(num(L.img.value(L.total)).v, c.total) << c.ini << " to " << c.lim << " by " << c.inc;
    // Reads the opcode from the loaded code, not from the words the fixture was given, so it shows
    // what the loop start wrote there.
    EXPECT_EQ(L.img.word(L.T, L.end_word), c.end_op) << c.ini << " to " << c.lim << " by " << c.inc;
  }
}

// The same choice of loop end for FOR_I. From 1073741822 to 1073741823 there are two iterations,
// but the step after the last leaves the integer range, so ENDFOR_UP is expected. From -3 to 3 by
// 2 the variable takes -3, -1, 1 and 3, and the integer end is used.
TEST(ExecLoops, IntegerLoopStartNearTheTopOfTheRange) {
  LoopImage L(1073741822, 1073741823, 1, op::FOR_I);
  EXPECT_EQ(L.img.value(L.count), 2);
  EXPECT_EQ(L.img.word(L.T, L.end_word), op::ENDFOR_UP);
  LoopImage M(-3, 3, 2, op::FOR_I);
  EXPECT_EQ(M.img.value(M.count), 4);
  EXPECT_EQ(M.img.word(M.T, M.end_word), op::ENDFOR_INT_UP);
}

TEST(ExecLoops, NonAtomOperandsAreFatal) {
  struct Case { int which; const char* message; };
  const Case cases[] = {{0, "for-loop variable is not an atom"},
                        {1, "for-loop limit is not an atom"},
                        {2, "for-loop increment is not an atom"}};
  for (const Case& c : cases) {
    Image img;
    int32_t T = img.toplevel();
    int32_t one = img.lit_int(1), s = img.lit_string("x"), v = img.var("v", SC_GLOOP_VAR);
    // Puts the string in exactly one of the three operands and the literal 1 in the others, so the
    // message must name the operand that is at fault.
    int32_t ini = c.which == 0 ? s : one, lim = c.which == 1 ? s : one, inc = c.which == 2 ? s : one;
    Code& code = img.recs[size_t(T)].code;
    code.op({op::FOR, inc, lim, ini, T, v});
    int32_t h = code.hole();
    int32_t body = code.pos();
    code.op({op::ENDFOR_INT_UP1, body, lim, v, inc});
    code.patch(h, code.pos());
    code.op({op::CALL_BACK_RETURN});
    img.load();
    EXPECT_REPORT(0, 1, c.message);
  }
}

TEST(ExecLoops, LoopOfARoutineWithAnotherActivationUsesTheGeneralEnd) {
  // procedure p(x, depth): for i = 1 to x do count += 1; if depth != 0 then p(2.5, 0) end for
  Image img;
  // The top level calls p(2, 1). Each of its two passes adds 1 to count and then calls p(2.5, 0),
  // whose own loop runs for i = 1 and 2 and adds 2 more. The total is 2 * (1 + 2) = 6.
  int32_t T = img.toplevel();
  int32_t count = img.var("count"), zero = img.lit_int(0), one = img.lit_int(1);
  int32_t two = img.lit_int(2), half = img.lit_double(2.5);
  int32_t p = img.routine("p", TOK_PROC, 2);
  int32_t x = img.var("x", SC_PRIVATE, p), depth = img.var("depth", SC_PRIVATE, p), i = img.var("i", SC_LOOP_VAR, p);
  Code& pc = img.recs[size_t(p)].code;
  pc.op({op::FOR, one, x, one, p, i});
  int32_t exit_hole = pc.hole();
  int32_t body = pc.pos();
  // NOTEQ_IFW falls through while depth is nonzero, so the outer activation makes the nested call
  // and the inner ones, with depth 0, skip it. This limits the recursion to one level.
  pc.op({op::PLUS1, count, 0, count, op::NOTEQ_IFW, depth, zero});
  int32_t skip = pc.hole();
  pc.op({op::PROC, p, half, zero});
  pc.patch(skip, pc.pos());
  int32_t end_word = pc.pos();
  pc.op({op::ENDFOR_INT_UP1, body, x, i, one});
  pc.patch(exit_hole, pc.pos());
  pc.op({op::RETURNP, p});
  img.recs[size_t(T)].code.op({op::ASSIGN, zero, count, op::PROC, p, two, one, op::CALL_BACK_RETURN});
  img.load();
  img.run();
  EXPECT_EQ(img.value(count), 6);
  // Both activations execute the same loop end word, one with the integer limit 2 and the other
  // with 2.5. An end opcode chosen for the inner loop alone would be wrong for the outer one that
  // is still running, so the word must hold the end that suits either.
  EXPECT_EQ(img.word(p, end_word), op::ENDFOR_GENERAL);
  // After the last return the routine's private slots are empty, no task owns its activation and
  // no saved frame remains on its list.
  EXPECT_EQ(img.value(i), NOVALUE);
  EXPECT_EQ(img.rec(p)->active_task, -1);
  EXPECT_EQ(img.rec(p)->saved_frames, 0u);
}

namespace {
// function sum(n): if n = 0 then return 0 end if; return n + sum(n - 1)
struct SumImage {
  Image img;
  int32_t T, sum, n, res, arg;
  // Loads the image but leaves running it to the test. EQUALS_IFW falls through for n = 0 and
  // returns 0; otherwise its jump goes to the MINUS at word 8.
  explicit SumImage(int32_t depth) {
    T = img.toplevel();
    sum = img.routine("sum", TOK_FUNC, 1);
    n = img.var("n", SC_PRIVATE, sum);
    int32_t t1 = img.temp(sum), t2 = img.temp(sum);
    int32_t zero = img.lit_int(0), one = img.lit_int(1);
    arg = img.lit_int(depth);
    res = img.var("res");
    Code& c = img.recs[size_t(sum)].code;
    c.op({op::EQUALS_IFW, n, zero});
    int32_t h = c.hole();
    c.op({op::RETURNF, sum, zero});
    c.patch(h, c.pos());
    // t1 first carries the argument n - 1 and later the sum, while t2 receives the nested result.
    // n is read again after the nested call, so the return must have brought back this
    // activation's n; otherwise the addition would use the wrong one.
    c.op({op::MINUS, n, one, t1, op::PROC, sum, t1, t2, op::PLUS, n, t2, t1, op::RETURNF, sum, t1,
          op::BADRETURNF});
    img.recs[size_t(T)].code.op({op::PROC, sum, arg, res, op::CALL_BACK_RETURN});
    img.load();
  }
};
}  // namespace

// The sum is 10000 * 10001 / 2 = 50005000, which still fits an integer. The depth is chosen large
// enough to make the stack outgrow its initial size, so saved activations must also survive the
// growth.
TEST(ExecCalls, DeepRecursionKeepsActivationsApart) {
  SumImage S(10000);
  S.img.run();
  EXPECT_EQ(S.img.value(S.res), 50005000);
  EXPECT_GT(exec_state.stack.size, kInitialStackWords);
  // Whatever depth was reached, the stack top must return to 8 past the bottom; a larger value
  // would mean that some call left words behind.
  EXPECT_EQ(exec_state.stack.top, exec_state.stack.bottom + 8);
  EXPECT_EQ(S.img.value(S.n), NOVALUE);
  EXPECT_EQ(S.img.rec(S.sum)->active_task, -1);
  EXPECT_EQ(S.img.rec(S.sum)->saved_frames, 0u);
}

TEST(ExecCalls, ProcedureArgumentsAndGlobalEffects) {
  // procedure add(a, b): g = a * b + g
  Image img;
  int32_t T = img.toplevel();
  int32_t g = img.var("g"), three = img.lit_int(3), four = img.lit_int(4), zero = img.lit_int(0);
  int32_t add = img.routine("add", TOK_PROC, 2);
  int32_t a = img.var("a", SC_PRIVATE, add), b = img.var("b", SC_PRIVATE, add), t = img.temp(add);
  // The global g is read and written inside the routine, so its value must persist between calls:
  // 3 * 4 + 0 = 12 after the first and 4 * 4 + 12 = 28 after the second.
  img.recs[size_t(add)].code.op({op::MULTIPLY, a, b, t, op::PLUS, t, g, g, op::RETURNP, add});
  img.recs[size_t(T)].code.op({op::ASSIGN, zero, g, op::PROC, add, three, four, op::PROC, add, four,
                               four, op::CALL_BACK_RETURN});
  img.load();
  img.run();
  EXPECT_EQ(img.value(g), 28);
  // Parameters and temporaries must be emptied on return, so that nothing from one call can be
  // seen by the next.
  EXPECT_EQ(img.value(a), NOVALUE);
  EXPECT_EQ(img.value(t), NOVALUE);
}

TEST(ExecCalls, ReturnWithoutValueIsFatal) {
  Image img;
  int32_t T = img.toplevel();
  int32_t f = img.routine("f", TOK_FUNC, 0);
  int32_t r = img.var("r");
  // The body is nothing but BADRETURNF, the instruction reached when control runs off the end of a
  // function.
  img.recs[size_t(f)].code.op({op::BADRETURNF});
  img.recs[size_t(T)].code.op({op::PROC, f, r, op::CALL_BACK_RETURN});
  img.load();
  EXPECT_REPORT(0, 1, "attempt to exit a function without returning a value");
}

namespace {
struct IdImage {
  Image img;
  int32_t T, f, p, v, ids[5], r, args, args2, res;
  // Builds the image without loading it, so that a test can still append code. The caller has to
  // call load() before it runs anything.
  IdImage() {
    T = img.toplevel();
    f = img.routine("twice", TOK_FUNC, 1);
    int32_t x = img.var("x", SC_PRIVATE, f), t = img.temp(f);
    img.recs[size_t(f)].code.op({op::PLUS, x, x, t, op::RETURNF, f, t});
    p = img.routine("noop", TOK_PROC, 0);
    img.recs[size_t(p)].code.op({op::RETURNP, p});
    v = img.var("some_var");
    const char* names[5] = {"twice", "twice", "noop", "some_var", "nosuch"};
    int32_t name_lits[5];
    for (int k = 0; k < 5; ++k) name_lits[k] = img.lit_string(names[k]);
    for (int k = 0; k < 5; ++k) ids[k] = img.var("id" + std::to_string(k));
    int32_t five = img.lit_int(5), six = img.lit_int(6);
    args = img.var("args");
    args2 = img.var("args2");
    res = img.var("res");
    Code& c = img.recs[size_t(T)].code;
    // Taken after all symbols of this image are added and passed to ROUTINE_ID as the highest
    // symbol it may look at, so every name here is within view.
    int32_t count = int32_t(img.recs.size()) - 1;
    for (int k = 0; k < 5; ++k) c.op({op::ROUTINE_ID, T, count, name_lits[k], 1, ids[k]});
    // Builds args = {5} and, since operands come last element first, args2 = {5, 6}. The call
    // through ids[0] then gives twice(5) = 10.
    c.op({op::RIGHT_BRACE_N, 1, five, args, op::RIGHT_BRACE_2, six, five, args2,
          op::CALL_FUNC, ids[0], args, res, op::CALL_BACK_RETURN});
    r = c.pos();
  }
};
}  // namespace

TEST(ExecCalls, RoutineIdsAndCallsThroughThem) {
  IdImage I;
  I.img.load();
  I.img.run();
  // Asking for the same routine twice must give the same id, so "twice" is 0 both times and "noop"
  // gets 1. A variable's name and an unknown name both give -1 and take no place in the registry,
  // which ends with two entries.
  EXPECT_EQ(I.img.value(I.ids[0]), 0);
  EXPECT_EQ(I.img.value(I.ids[1]), 0);
  EXPECT_EQ(I.img.value(I.ids[2]), 1);
  EXPECT_EQ(I.img.value(I.ids[3]), -1);
  EXPECT_EQ(I.img.value(I.ids[4]), -1);
  EXPECT_EQ(I.img.value(I.res), 10);
  EXPECT_EQ(routine_registry.size(), 2u);
}

TEST(ExecCalls, RoutineIdSeesOnlyEarlierSymbols) {
  Image img;
  int32_t T = img.toplevel();
  int32_t name = img.lit_string("late"), id = img.var("id");
  // Computed before the routine is added, so the limit lies just below the record of "late". The
  // name exists in the image, but the lookup must answer -1 as if it did not.
  int32_t limit = int32_t(img.recs.size()) - 1;
  int32_t late = img.routine("late", TOK_PROC, 0);
  img.recs[size_t(late)].code.op({op::RETURNP, late});
  img.recs[size_t(T)].code.op({op::ROUTINE_ID, T, limit, name, 1, id, op::CALL_BACK_RETURN});
  img.load();
  img.run();
  EXPECT_EQ(img.value(id), -1);
}

TEST(ExecCalls, CallsThroughIdsCheckKindAndArguments) {
  struct Case { int32_t opcode; int id; bool two_args; bool seq_args; const char* message; };
  // The id column indexes IdImage's ids: 0 is the function, 2 the procedure, and 4 marks the
  // invalid id case. Kind is checked in both directions, a procedure called for a value and a
  // function called without using one.
  const Case cases[] = {
      {op::CALL_FUNC, 2, false, true, "noop() does not return a value"},
      {op::CALL_PROC, 0, false, true, "the value returned by twice() must be assigned or used"},
      {op::CALL_FUNC, 0, true, true, "call to twice() via routine-id should pass 1 argument, not 2"},
      {op::CALL_FUNC, 0, false, false, "argument list must be a sequence"},
      {op::CALL_PROC, 4, false, true, "invalid routine id"},
  };
  for (const Case& c : cases) {
    IdImage I;
    Code& code = I.img.recs[size_t(I.T)].code;
    // Drops the closing CALL_BACK_RETURN so that execution runs on into the call added below. The
    // earlier part must run first, because it fills the ids and argument sequences.
    code.w.pop_back();   // continue past the first part
    // For the case without a sequence, ids[0] doubles as the argument list, because by then it
    // holds the integer 0.
    int32_t args = c.seq_args ? (c.two_args ? I.args2 : I.args) : I.ids[0];
    int32_t id = I.ids[c.id];
    if (c.id == 4) {
      // With two routines registered, the valid ids are 0 and 1, so 7 lies beyond the registry.
      int32_t big = I.img.lit_int(7);
      id = big;
    }
    if (c.opcode == op::CALL_FUNC) code.op({op::CALL_FUNC, id, args, I.res});
    else code.op({op::CALL_PROC, id, args});
    code.op({op::CALL_BACK_RETURN});
    I.img.load();
    EXPECT_REPORT(0, 1, c.message);
  }
}

// IS_AN_INTEGER must answer 1 for 3.0, and after INTEGER_CHECK x must hold integer 3. The
// comparison is on the raw object word, so a double with the value 3.0 would not pass.
TEST(ExecChecks, IntegerCheckDemotesWholeDoubles) {
  Image img;
  int32_t T = img.toplevel();
  int32_t d = img.lit_double(3.0), x = img.var("x"), isint = img.var("isint");
  img.recs[size_t(T)].code.op({op::ASSIGN, d, x, op::IS_AN_INTEGER, x, isint, op::INTEGER_CHECK, x,
                               op::CALL_BACK_RETURN});
  img.load();
  img.run();
  EXPECT_EQ(img.value(x), 3);
  EXPECT_EQ(img.value(isint), 1);
}

TEST(ExecChecks, TypeCheckFailures) {
  struct Case { int32_t opcode; int kind; const char* message; };  // kind: 0 3.5, 1 "ab", 2 7
  const Case cases[] = {
      {op::INTEGER_CHECK, 0, "type_check failure, x is 3.5"},
      {op::ATOM_CHECK, 1, "type_check failure, x is"},
      {op::SEQUENCE_CHECK, 2, "type_check failure, x is 7"},
  };
  for (const Case& c : cases) {
    Image img;
    int32_t T = img.toplevel();
    // Indexed by kind. Each check instruction is paired with a value it has to reject, and the
    // report must name x; for the two numbers it must show the value as well.
    int32_t vals[3] = {img.lit_double(3.5), img.lit_string("ab"), img.lit_int(7)};
    int32_t x = img.var("x");
    img.recs[size_t(T)].code.op({op::ASSIGN, vals[c.kind], x, c.opcode, x, op::CALL_BACK_RETURN});
    img.load();
    EXPECT_REPORT(0, 1, c.message) << op_info[c.opcode].name;
  }
}

TEST(ExecChecks, UserTypeResultsDecideTheCheck) {
  // type t(v): return v's value as the verdict; x = value; t(x) then TYPE_CHECK
  struct Case { int kind; int exit; const char* message; };  // kind: 0 1, 1 0, 2 {1}, 3 0.5
  const Case cases[] = {
      {0, 0, ""},
      {1, 1, "type_check failure, x is 0"},
      {2, 1, "type_check failure (type returned a sequence!), x is {1}"},
      {3, 0, ""},
  };
  for (const Case& c : cases) {
    Image img;
    int32_t T = img.toplevel();
    int32_t ty = img.routine("t", TOK_TYPE, 1);
    int32_t v = img.var("v", SC_PRIVATE, ty);
    img.recs[size_t(ty)].code.op({op::RETURNF, ty, v});
    // The bytes {254, 1, 3} encode a sequence of length 1 whose element is 3 - 2 = 1, that is {1}.
    // The fraction 0.5 is included because any nonzero atom counts as a pass.
    int32_t vals[4] = {img.lit_int(1), img.lit_int(0), img.lit_bytes({254, 1, 3}), img.lit_double(0.5)};
    int32_t x = img.var("x"), r = img.temp(T);
    // TYPE_CHECK has no operand words, so it stands directly after the call whose result it
    // judges. The report names x, the variable passed to the type, not the temporary that holds
    // the verdict.
    img.recs[size_t(T)].code.op({op::ASSIGN, vals[c.kind], x, op::PROC, ty, x, r, op::TYPE_CHECK,
                                 op::CALL_BACK_RETURN});
    img.load();
    if (c.exit == 0) {
      img.run();
      EXPECT_EQ(img.value(r) == 0, false);
    } else {
      EXPECT_REPORT(0, 1, c.message);
    }
  }
}

TEST(ExecChecks, InitChecks) {
  Image img;
  int32_t T = img.toplevel();
  int32_t one = img.lit_int(1), g = img.var("g"), u = img.var("unset");
  Code& c = img.recs[size_t(T)].code;
  c.op({op::ASSIGN, one, g});
  // Three stretches share this routine: one that passes, then two that each check the unset
  // variable and are entered by address. With the three-word ASSIGN in front, check is word 4, bad
  // is word 9 and bad2 is word 12.
  int32_t check = c.pos();
  c.op({op::GLOBAL_INIT_CHECK, g, op::PRIVATE_INIT_CHECK, g, op::CALL_BACK_RETURN});
  int32_t bad = c.pos();
  c.op({op::GLOBAL_INIT_CHECK, u, op::CALL_BACK_RETURN});
  int32_t bad2 = c.pos();
  c.op({op::PRIVATE_INIT_CHECK, u, op::CALL_BACK_RETURN});
  img.load();
  img.run();
  // A global, once assigned, needs no further check, so the instruction turns itself into NOP2,
  // which has the same two-word length and keeps later words in place.
  EXPECT_EQ(img.word(T, check), op::NOP2);
  // Word indexes count from 1, so the byte offset is 4 * (bad - 1): word 9 is 32 bytes past the
  // code start.
  EXPECT_REPORT(toplevel_routine->code + 4 * uint32_t(bad - 1), 1,
                "variable unset has not been assigned a value");
  EXPECT_REPORT(toplevel_routine->code + 4 * uint32_t(bad2 - 1), 1,
                "variable unset has not been assigned a value");
  // The run in this process stopped at the first CALL_BACK_RETURN, so the check on the unset
  // variable must still be in place.
  EXPECT_EQ(img.word(T, bad), op::GLOBAL_INIT_CHECK);
}

TEST(ExecEnds, EndsOfTheRun) {
  struct Case { std::vector<int32_t> tail; int code; const char* message; };
  Image base;
  (void)base;
  const Case cases[] = {
      {{op::RETURNT}, 0, ""},
      {{op::ABORT, -1}, 3, ""},        // -1: the literal 3
      {{op::ABORT, -2}, 2, ""},        // -2: the double 2.7
      {{op::ABORT, -3}, 1, "argument to abort() must be an atom"},
      {{200}, 1, "Runtime bad opcode (200) at"},
  };
  for (const Case& c : cases) {
    Image img;
    int32_t T = img.toplevel();
    int32_t three = img.lit_int(3), dbl = img.lit_double(2.7), s = img.lit_string("x");
    std::vector<int32_t> tail = c.tail;
    for (int32_t& w : tail) w = w == -1 ? three : w == -2 ? dbl : w == -3 ? s : w;
    img.recs[size_t(T)].code.w = tail;
    // The image is loaded with a valid two-word NOP2, and the opcode 200 is written over it after
    // load(). This way the executor meets the unknown opcode, not the loader.
    if (tail[0] == 200) img.recs[size_t(T)].code.w = {op::NOP2, 0};
    img.load();
    if (tail[0] == 200) rewrite_opcode(toplevel_routine->code, 200);
    // The child's exit code is the main check: the double 2.7 must end the run with code 2. An
    // empty message matches any report, including none.
    EXPECT_REPORT(0, c.code, c.message);
  }
}

TEST(ExecLines, StartLineCountsAndRecordsTracedLines) {
  Image img;
  int32_t T = img.toplevel();
  // The two lines differ in their options so that each effect can be told apart: the first is
  // counted and traced, the second is only timed.
  int32_t counted = img.line("x = 1", 3, LINE_COUNT | LINE_TRACE);
  int32_t plain = img.line("y = 2", 4, LINE_TIME);
  img.recs[size_t(T)].code.op({op::STARTLINE, counted, op::STARTLINE, plain, op::STARTLINE, counted,
                               op::CALL_BACK_RETURN});
  img.load();
  img.run();
  // The counted line is started twice and reaches 2, while the line without LINE_COUNT stays at 0
  // although it was started too.
  EXPECT_EQ(*line_counter(counted), 2u);
  EXPECT_EQ(*line_counter(plain), 0u);
  // The fixture puts four zero bytes in front of the text of timed and counted lines, so line_text
  // has to step over them to return the text itself.
  EXPECT_STREQ(line_text(counted), "x = 1");
  EXPECT_EQ(current_traced_line, counted);
  EXPECT_TRUE(any_line_traced);
  // trace_ring_next is the slot to be written next, so the latest entry is one before it. Adding
  // kTraceRing before subtracting 1 keeps the index valid when the next slot is 0.
  EXPECT_EQ(trace_ring[(trace_ring_next + kTraceRing - 1) % kTraceRing], counted);
  // Three two-word STARTLINE instructions take six words, so this is the address of the closing
  // CALL_BACK_RETURN, 24 bytes past the code start.
  EXPECT_EQ(exec_state.tpc, toplevel_routine->code + 4 * 6);
}

TEST(ExecFrames, RestorePrivatesSwapsActivationsBetweenTasks) {
  // Routine p holds task 0's values; task 1 then task 0 make their activation visible.
  Image img;
  int32_t T = img.toplevel();
  int32_t p = img.routine("p", TOK_PROC, 1);
  int32_t a = img.var("a", SC_PRIVATE, p), t = img.temp(p);
  img.recs[size_t(p)].code.op({op::RETURNP, p});
  img.recs[size_t(T)].code.op({op::CALL_BACK_RETURN});
  img.load();
  SymRec* r = img.rec(p);
  // Writes the visible slots directly, standing in for a routine that is running, so each task's
  // activation gets values of its own without any call being made.
  auto set = [&](object av, object tv) {
    img.rec(a)->obj = av;
    img.rec(t)->obj = tv;
  };
  set(10, 11);
  // active_task says whose values the slots hold now, while exec_state.task is the task about to
  // run. restore_privates acts when the two differ: it saves the visible values for their owner
  // and brings in those of the current task.
  r->active_task = 0;
  exec_state.task = 1;
  restore_privates(r);            // task 1 has no activation yet: empty slots
  EXPECT_EQ(img.value(a), NOVALUE);
  EXPECT_EQ(r->active_task, 1);
  set(20, 21);
  exec_state.task = 2;
  restore_privates(r);
  set(30, 31);
  exec_state.task = 0;               // task 0's frame is the oldest, not at the head
  restore_privates(r);
  EXPECT_EQ(img.value(a), 10);
  EXPECT_EQ(img.value(t), 11);
  // Task 0's values 10 and 11 go back to a saved frame, and task 1's 20 and 21 come in. Both the
  // parameter and the temporary are checked, because both belong to the activation.
  exec_state.task = 1;
  restore_privates(r);
  EXPECT_EQ(img.value(a), 20);
  EXPECT_EQ(img.value(t), 21);
  restore_privates(r);            // already visible: nothing changes
  EXPECT_EQ(img.value(a), 20);
  exec_state.task = 2;
  restore_privates(r);
  EXPECT_EQ(img.value(a), 30);
  EXPECT_EQ(img.value(t), 31);
  int frames = 0;
  // Follows the list of saved frames through the link stored 4 bytes into each, ending at 0. Task
  // 2 is visible at this point, so it must not have a frame on the list as well.
  for (uint32_t f = r->saved_frames; f; f = load32(f + 4)) ++frames;
  EXPECT_EQ(frames, 2);           // the activations of tasks 0 and 1
  // exec_state is global and outlives this test, so the current task is set back to 0.
  exec_state.task = 0;
}

TEST(ExecOps, DoubleResultsNeverChangeASharedValue) {
  // y = x (shared double); y = y * 2 must leave x alone; z = z + 1 twice reuses z's block.
  Image img;
  int32_t T = img.toplevel();
  int32_t d = img.lit_double(1.5), two = img.lit_int(2), one = img.lit_int(1);
  int32_t x = img.var("x"), y = img.var("y"), z = img.var("z");
  // z starts as 1.5 + 1 = 2.5 and the second PLUS has z as both operand and target, so its operand
  // must be read before the result 3.5 is stored.
  img.recs[size_t(T)].code.op({op::ASSIGN, d, x, op::ASSIGN, x, y, op::MULTIPLY, y, two, y,
                               op::PLUS, x, one, z, op::PLUS, z, one, z, op::CALL_BACK_RETURN});
  img.load();
  img.run();
  EXPECT_EQ(atom_value(img.value(x)), 1.5);
  EXPECT_EQ(atom_value(img.value(y)), 3.0);
  EXPECT_EQ(atom_value(img.value(z)), 3.5);
  EXPECT_EQ(atom_value(img.value(d)), 1.5);
  // While y = x was in force the block had a further reference. The multiplication gave y a value
  // of its own and had to release that one, which leaves these two.
  EXPECT_EQ(REF_COUNT(img.value(x)), 2);   // the constant and x
  EXPECT_EQ(REF_COUNT(img.value(z)), 1);
}

// Pairs the loader fuses (arithmetic + its atom check, a relation + the jump on its result)
// still run each instruction alone when a jump lands on the second one.
TEST(ExecFused, AJumpToTheSecondInstructionRunsItAlone) {
  Image img;
  int32_t T = img.toplevel();
  int32_t one = img.lit_int(1), two = img.lit_int(2), zero = img.lit_int(0), s = img.lit_string("x");
  int32_t x = img.var("x"), y = img.var("y"), t = img.temp(T);
  Code& c = img.recs[size_t(T)].code;
  // t = 0; jump to the IF (no LESS before it): the branch is skipped.
  c.op({op::ASSIGN, zero, t, op::ELSE});
  int32_t to_if = c.hole();
  // If this LESS ran, 1 < 2 would put 1 in t and the branch would be taken. y remaining NOVALUE
  // therefore shows that the jump entered at the IF and used the 0 stored earlier.
  c.op({op::LESS, one, two, t});
  c.patch(to_if, c.pos());
  c.op({op::IF, t});
  int32_t past = c.hole();
  c.op({op::ASSIGN, one, y});
  c.patch(past, c.pos());
  c.op({op::CALL_BACK_RETURN});
  // x = "x"; jump to the ATOM_CHECK (no PLUS before it): the check fails.
  int32_t second = c.pos();
  c.op({op::ASSIGN, s, x, op::ELSE});
  int32_t to_check = c.hole();
  // If this PLUS ran, x would be 3 and the ATOM_CHECK would pass. The expected failure on
  // {120'x'}, the sequence holding the character code of x, shows that the check ran alone on the
  // string.
  c.op({op::PLUS, one, two, x});
  c.patch(to_check, c.pos());
  c.op({op::ATOM_CHECK, x, op::CALL_BACK_RETURN});
  img.load();
  img.run();
  EXPECT_EQ(img.value(y), NOVALUE);
  EXPECT_REPORT(toplevel_routine->code + 4 * uint32_t(second - 1), 1, "type_check failure, x is {120'x'}");
}

// Arithmetic, a relation of its result and the jump on that (fused as three) run from the
// relation, or from the jump, when a jump lands there.
TEST(ExecFused, AJumpIntoATestRunsTheRestAlone) {
  Image img;
  int32_t T = img.toplevel();
  int32_t one = img.lit_int(1), two = img.lit_int(2), zero = img.lit_int(0);
  int32_t x = img.var("x"), y = img.var("y"), t = img.temp(T);
  Code& c = img.recs[size_t(T)].code;
  // t = 0; onto the LESS: 0 < 2 holds, so y = 1 (the whole test, 1 + 2 < 2, would not).
  c.op({op::ASSIGN, zero, t, op::ELSE});
  int32_t to_less = c.hole();
  c.op({op::PLUS, one, two, t});
  c.patch(to_less, c.pos());
  // t is operand and target of the LESS as well as the condition of the IF, so what the earlier
  // instruction left in it decides the outcome: 0 on arrival by the jump, 3 if the PLUS had run.
  c.op({op::LESS, t, two, t, op::IF, t});
  int32_t past = c.hole();
  c.op({op::ASSIGN, one, y});
  c.patch(past, c.pos());
  // t = 0; onto the IF: the branch is skipped (1 + 2 > 2 would take it).
  c.op({op::ASSIGN, zero, t, op::ELSE});
  int32_t to_if = c.hole();
  c.op({op::PLUS, one, two, t, op::GREATER, t, two, t});
  // This jump enters one instruction later than the first one, past both the PLUS and the GREATER.
  // t had to be set to 0 again beforehand, since the LESS above yields 1 and the IF would have
  // taken its branch.
  c.patch(to_if, c.pos());
  c.op({op::IF, t});
  int32_t skip = c.hole();
  c.op({op::ASSIGN, one, x});
  c.patch(skip, c.pos());
  c.op({op::CALL_BACK_RETURN});
  img.load();
  img.run();
  // The two results are opposites on purpose: y is set because the LESS was evaluated on its own,
  // and x stays NOVALUE because neither the PLUS nor the GREATER was.
  EXPECT_EQ(img.value(y), 1);
  EXPECT_EQ(img.value(x), NOVALUE);
}
