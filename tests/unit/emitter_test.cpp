// Compiles small programs through the whole front end and checks the IL of each routine.
#include <gtest/gtest.h>

#include "compile_helper.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/declarations.h"
#include "compiler/emitter.h"
#include "compiler/frontend.h"
#include "compiler/il_dump.h"
#include "core/alloc.h"
#include "core/opcodes.h"
#include "lexer/options.h"
#include "lexer/scanner.h"
#include "lexer/source_files.h"
#include "lexer/source_lines.h"
#include "lexer/symtab.h"
#include "support/diagnostics.h"


// Line tables: one entry per source line from the routine's first line, -1 for lines without
// a statement, -2 at the end; a routine's first line is the line of its name.
TEST(Emitter, LineTables) {
  compile("integer x\n"          // 1
          "procedure p()\n"      // 2
          "end procedure\n"      // 3
          "procedure q() end procedure\n"  // 4
          "\n"                   // 5
          "x = 1\n"              // 6
          "x = 2 x = 3\n"        // 7
          "procedure r()\n"      // 8
          "  x = 4\n"            // 9
          "\n"                   // 10
          "  x = 5\n"            // 11
          "end procedure\n"      // 12
          "x = 6\n");            // 13
  const SymEntry& p = symtab[size_t(find_routine("p"))];
  EXPECT_EQ(p.linetab, (std::vector<int32_t>{0, 0, -2}));
  EXPECT_EQ(p.code, (std::vector<int32_t>{2, op::RETURNP, find_routine("p")}));
  EXPECT_EQ(p.num_args, 0);
  EXPECT_EQ(p.stack_space, 0);
  EXPECT_EQ(p.firstline, 2);
  EXPECT_EQ(symtab[size_t(find_routine("q"))].linetab, (std::vector<int32_t>{0, -2}));
  const SymEntry& r = symtab[size_t(find_routine("r"))];
  EXPECT_EQ(r.linetab, (std::vector<int32_t>{0, 0, -1, 3, 6, -2}));
  // The top-level table continues across the routines declared between its statements.
  const SymEntry& top = symtab[size_t(top_level_routine)];
  EXPECT_EQ(top.linetab, (std::vector<int32_t>{-1, -1, -1, -1, -1, 0, 3, -1, -1, -1, -1, -1, 9, -2}));
  EXPECT_EQ(top.code.front(), int32_t(top.code.size()) - 1);
  EXPECT_EQ(top.code.back(), op::RETURNT);
}

// The frame of a routine counts its parameters, privates, loop variables and temporaries;
// the largest frame is handed over, 1 when there are no routines.
TEST(Emitter, StackSpace) {
  compile("? 1 + length({})\n");
  EXPECT_EQ(max_stack_space, 1);
  compile("procedure p(integer a, sequence s)\n"
          "  object o\n"
          "  for i = 1 to a do o = s[i] & s[i + 1] end for\n"
          "end procedure\n"
          "procedure q() end procedure\n");
  const SymEntry& p = symtab[size_t(find_routine("p"))];
  EXPECT_EQ(p.num_args, 2);
  EXPECT_EQ(p.stack_space, 4 + temp_count_of(find_routine("p")));
  EXPECT_EQ(max_stack_space, p.stack_space);
}

// Forward jumps landing on ELSE/EXIT chains collapse to the final target; a jump to an
// ENDWHILE ends at that loop's test.
TEST(Emitter, StraightenJumps) {
  emitter_init();
  //        1  2  3        4  5        6  7         8  9  10
  il_code = {op::IF, 7, 4, op::ELSE, 6, op::EXIT, 10, op::ENDWHILE, 1, op::RETURNT};
  forward_jumps = {3, 5, 7};
  straighten_jumps();
  EXPECT_EQ(il_code[2], 10);   // 4 -> 6 -> 10
  EXPECT_EQ(il_code[4], 10);
  EXPECT_EQ(il_code[6], 10);
  EXPECT_TRUE(forward_jumps.empty());

  il_code = {op::IF, 7, 4, op::ENDWHILE, 1, op::RETURNT};
  forward_jumps = {3};
  straighten_jumps();
  EXPECT_EQ(il_code[2], 1);
}


// A request without a rule is a failure of the front end itself.
TEST(EmitterDeathTest, UnknownOpcodeIsAnInternalError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!std::freopen("/dev/null", "r", stdin)) std::abort();
        compile("? 1\n");
        gen_op(999);
      },
      testing::ExitedWithCode(1), "unknown opcode: 999");
}
