// Taking over a program image: literal decoding, record conversion, settings, and the
// address-to-routine and address-to-line lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/exec_frames.h"
#include "exec_image_fixture.h"

TEST(Handoff, LiteralEncodings) {
  struct Case { std::vector<uint8_t> bytes; bool is_int; double value; };
  const Case cases[] = {
      {{2}, true, 0},
      {{0}, true, -2},
      {{248}, true, 246},
      {{249, 0, 128}, true, 0},
      {{249, 0xFF, 0xFF}, true, 32767},
      {{250, 0, 0, 0}, true, -8388608},
      {{251, 0xFF, 0xFF, 0xFF, 0xBF}, true, 1073741823},
      {{251, 0, 0, 0, 0x40}, true, -1073741824},
      {{252, 0, 0, 0xC0, 0x3F}, false, 1.5},
      {{253, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}, false, 0.1},
  };
  alloc_init();
  for (const Case& c : cases) {
    const uint8_t* p = c.bytes.data();
    object x = decode_literal(p);
    EXPECT_EQ(p, c.bytes.data() + c.bytes.size());
    EXPECT_EQ(IS_INT(x), c.is_int) << int(c.bytes[0]);
    EXPECT_EQ(atom_value(x), c.value) << int(c.bytes[0]);
  }
}

TEST(Handoff, NestedSequenceLiterals) {
  alloc_init();
  // {} ; {1, {2, 3.5}, "a"}
  const uint8_t empty[] = {254, 0};
  const uint8_t* p = empty;
  object e = decode_literal(p);
  ASSERT_TRUE(IS_SEQ(e));
  EXPECT_EQ(SEQ_PTR(e)->length, 0);
  const uint8_t nested[] = {255, 3, 0, 0, 0, 3, 254, 2, 4, 252, 0, 0, 0x60, 0x40, 254, 1, 99};
  p = nested;
  object s = decode_literal(p);
  EXPECT_EQ(p, nested + sizeof nested);
  ASSERT_TRUE(IS_SEQ(s));
  SeqBlock* b = SEQ_PTR(s);
  ASSERT_EQ(b->length, 3);
  EXPECT_EQ(elems(b)[1], 1);
  EXPECT_EQ(elems(b)[4], NOVALUE);
  SeqBlock* inner = SEQ_PTR(elems(b)[2]);
  ASSERT_EQ(inner->length, 2);
  EXPECT_EQ(elems(inner)[1], 2);
  EXPECT_EQ(atom_value(elems(inner)[2]), 3.5);
  EXPECT_EQ(elems(SEQ_PTR(elems(b)[3]))[1], 97);
}

TEST(Handoff, RecordsAreConvertedInPlace) {
  Image img;
  img.warnings = {"warning one\n", "warning two\n"};
  img.stack_reserve_words = 17;
  int32_t T = img.toplevel();
  int32_t g = img.var("g");
  int32_t k = img.lit_int(1000);
  Image::Rec zero_const;
  zero_const.mode = M_CONSTANT;
  zero_const.scope = SC_GLOBAL;
  zero_const.name = "ZERO";
  int32_t z = img.add(zero_const);
  int32_t f = img.routine("f", TOK_FUNC, 1);
  int32_t a = img.var("a", SC_PRIVATE, f), t = img.temp(f), t2 = img.temp(f);
  img.recs[size_t(f)].code.op({op::ASSIGN, a, t, op::RETURNF, f, t});
  img.recs[size_t(T)].code.op({op::PROC, f, k, g, op::CALL_BACK_RETURN});
  img.load();

  EXPECT_EQ(sym_count, int32_t(img.recs.size()) - 1);
  EXPECT_EQ(toplevel_routine, img.rec(T));
  EXPECT_EQ(img.rec(T)->next, off_of(img.rec(g)));
  EXPECT_EQ(img.value(g), NOVALUE);
  EXPECT_EQ(img.value(k), 1000);
  EXPECT_EQ(img.value(z), 0);
  SymRec* fr = img.rec(f);
  EXPECT_EQ(fr->active_task, -1);
  EXPECT_EQ(fr->saved_frames, 0u);
  EXPECT_EQ(fr->temps, off_of(img.rec(t)));
  EXPECT_EQ(img.rec(t)->next, off_of(img.rec(t2)));
  EXPECT_EQ(code_length(fr), 6u);
  // Operands now name records; the PROC of the top level has a target word.
  EXPECT_EQ(load32(fr->code + 4), off_of(img.rec(a)));
  EXPECT_EQ(load32(toplevel_routine->code + 12), off_of(img.rec(g)));
  EXPECT_EQ(frame_map(fr).count, 3);
  EXPECT_EQ(toplevel_routine->active_task, exec_state.task);
  EXPECT_EQ(exec_state.stack.size, kInitialStackWords);
  EXPECT_EQ(cs_top_routine(), toplevel_routine);

  EXPECT_EQ(stack_reserve, 17u);
  ASSERT_EQ(file_names.size(), 2u);
  EXPECT_STREQ(file_names[1], "prog.tx");
  EXPECT_STREQ(command_line_name, "prog");
  ASSERT_EQ(warning_texts.size(), 2u);
  EXPECT_STREQ(warning_texts[1], "warning two\n");

  img.run();
  EXPECT_EQ(img.value(g), 1000);
}

TEST(Handoff, PrivatesAfterLiteralsStillBelongToTheFrame) {
  // A loop variable declared after a literal of the body is still one of the privates.
  Image img;
  int32_t T = img.toplevel();
  int32_t p = img.routine("p", TOK_PROC, 1);
  int32_t x = img.var("x", SC_PRIVATE, p);
  img.lit_int(3);
  int32_t i = img.var("i", SC_LOOP_VAR, p);
  int32_t later = img.var("later", SC_GLOBAL);
  img.recs[size_t(p)].code.op({op::RETURNP, p});
  img.recs[size_t(T)].code.op({op::CALL_BACK_RETURN});
  img.load();
  SymRec* pr = img.rec(p);
  ASSERT_EQ(frame_map(pr).count, 2);
  EXPECT_EQ(off_of(frame_map(pr).slots[0]), off_of(img.rec(x)));
  EXPECT_EQ(off_of(frame_map(pr).slots[1]), off_of(img.rec(i)));
  (void)later;
}

TEST(Handoff, AddressLookups) {
  Image img;
  int32_t T = img.toplevel();
  int32_t f = img.routine("f", TOK_PROC, 0);
  img.recs[size_t(f)].code.op({op::NOP2, 0, op::NOP2, 0, op::NOP2, 0, op::RETURNP, f});
  img.recs[size_t(f)].linetab = {0, -1, 4, -2};
  img.recs[size_t(f)].firstline = 10;
  img.recs[size_t(T)].code.op({op::PROC, f, op::CALL_BACK_RETURN});
  img.recs[size_t(T)].firstline = 1;
  img.load();
  SymRec* fr = img.rec(f);
  struct Case { uint32_t word; int32_t line; };
  const Case cases[] = {{0, 10}, {2, 10}, {3, 10}, {4, 12}, {7, 12}};
  for (const Case& c : cases) {
    EXPECT_EQ(routine_of_address(fr->code + 4 * c.word), fr) << c.word;
    EXPECT_EQ(line_of_address(fr, fr->code + 4 * c.word), c.line) << c.word;
  }
  EXPECT_EQ(routine_of_address(toplevel_routine->code + 8), toplevel_routine);
  EXPECT_EQ(line_of_address(toplevel_routine, toplevel_routine->code), 1);
  EXPECT_EQ(routine_of_address(fr->code + 4 * 8), nullptr);
  EXPECT_EQ(routine_of_address(0), nullptr);
}

TEST(Handoff, ArgumentMustBeFourAddresses) {
  alloc_init();
  executing = false;   // before the executor runs, the report is the simple one
  EXPECT_THAT(report_of([] { backend_from_object(new_string("abc")); }, 1),
              testing::HasSubstr("BACKEND requires a sequence of length 4"));
  SeqBlock* s = new_sequence(4);
  for (int i = 1; i <= 4; ++i) elems(s)[i] = 0;
  elems(s)[2] = new_string("x");
  object arg = make_sequence_ref(s);
  EXPECT_THAT(report_of([arg] { backend_from_object(arg); }, 1),
              testing::HasSubstr("backend: an integer was expected, not a sequence"));
}
