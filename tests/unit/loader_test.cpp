#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/alloc.h"
#include "core/loader.h"
#include "core/opcodes.h"
#include "core/symbol_record.h"
#include "runtime/file_table.h"

namespace {

// A symbol block of n records in linear memory; record 0 holds n.
struct Image {
  uint32_t symbols = 0;
  explicit Image(int n) {
    alloc_init();
    file_table_init();
    symbols = alloc(kSymRecSize * uint32_t(n + 1));
    std::memset(at(symbols), 0, kSymRecSize * (n + 1));
    *at<int32_t>(symbols) = n;
  }
  SymRec& rec(int s) { return *at<SymRec>(symbols + kSymRecSize * uint32_t(s)); }
  uint32_t addr(int s) const { return symbols + kSymRecSize * uint32_t(s); }
  void routine(int s, int32_t token, int32_t args) {
    rec(s).mode = M_NORMAL;
    rec(s).token = token;
    rec(s).num_args = args;
  }
  // A code block holding `il` after its length word.
  static uint32_t block(const std::vector<int32_t>& il) {
    uint32_t b = alloc(4 * uint32_t(il.size() + 1));
    *at<int32_t>(b) = int32_t(il.size());
    for (size_t i = 0; i < il.size(); ++i) at<int32_t>(b)[i + 1] = il[i];
    return b;
  }
  static int32_t word(uint32_t b, int i) { return at<int32_t>(b)[i]; }
};

TEST(Loader, EmptyBlockLoads) {
  Image img(1);
  uint32_t b = Image::block({});
  load_code(b, img.symbols);
  EXPECT_EQ(Image::word(b, 0), 0);
}

TEST(Loader, OperandsBecomeAddresses) {
  Image img(5);
  img.routine(4, TOK_PROC, 0);    // procedure, no parameters
  img.routine(5, TOK_FUNC, 2);    // function of two
  uint32_t b = Image::block({
      op::PLUS, 1, 2, 3,           // 1: S S S
      op::IF, 3, 18,               // 5: S J
      op::PROC, 4,                 // 8: procedure with no arguments: 2 words
      op::PROC, 5, 1, 2, 3,        // 10: function with two arguments and a target: 5 words
      op::STARTLINE, 7,            // 15: N stays
      op::NOP2, 0,                 // 17
      op::ASSIGN, 0, 3,            // 19: a 0 symbol stays 0
      op::RIGHT_BRACE_N, 3, 1, 2, 3, 1,   // 22: n, three elements, target
      op::ENDFOR_INT_UP1, 5, 1, 2, 3,     // 28: J S S S
      op::ROUTINE_ID, 5, 9, 2, 1, 3,      // 33: S N S N S
      op::RETURNT,                        // 39
  });
  load_code(b, img.symbols);
  auto w = [&](int i) { return uint32_t(Image::word(b, i)); };
  EXPECT_EQ(w(2), img.addr(1));
  EXPECT_EQ(w(4), img.addr(3));
  EXPECT_EQ(w(6), img.addr(3));
  EXPECT_EQ(w(7), b + 4 * 18);
  EXPECT_EQ(w(8), uint32_t(op::PROC));
  EXPECT_EQ(w(9), img.addr(4));
  EXPECT_EQ(w(10), uint32_t(op::PROC));
  EXPECT_EQ(w(11), img.addr(5));
  EXPECT_EQ(w(14), img.addr(3));
  EXPECT_EQ(w(16), 7u);
  EXPECT_EQ(w(18), 0u);
  EXPECT_EQ(w(20), 0u);
  EXPECT_EQ(w(21), img.addr(3));
  EXPECT_EQ(w(23), 3u);
  EXPECT_EQ(w(24), img.addr(1));
  EXPECT_EQ(w(27), img.addr(1));
  EXPECT_EQ(w(29), b + 4 * 5);
  EXPECT_EQ(w(30), img.addr(1));
  EXPECT_EQ(w(34), img.addr(5));
  EXPECT_EQ(w(35), 9u);
  EXPECT_EQ(w(36), img.addr(2));
  EXPECT_EQ(w(37), 1u);
  EXPECT_EQ(w(38), img.addr(3));
  EXPECT_EQ(w(39), uint32_t(op::RETURNT));
}

TEST(Loader, BadBlocksAreFatal) {
  Image img(2);
  img.routine(2, TOK_FUNC, 3);
  struct Case { std::vector<int32_t> il; const char* message; } cases[] = {
      {{op::RETURNT, 0}, "BAD IL OPCODE: i is 2, word is 0, len is 2"},
      {{180}, "BAD IL OPCODE: i is 1, word is 180, len is 1"},
      {{op::PLUS, 1, 1}, "BAD IL OPCODE: i is 1, word is 11, len is 3"},      // runs past the end
      {{op::PROC, 2, 1, 1}, "BAD IL OPCODE: i is 1, word is 27, len is 4"},   // target missing
      {{op::RETURNT, op::SC2_NULL}, "UNKNOWN IL OPCODE"},
      {{op::ASSIGN_SUBS2}, "UNKNOWN IL OPCODE"},
      {{op::END_PARAM_CHECK}, "UNKNOWN IL OPCODE"},
  };
  for (const Case& c : cases) {
    uint32_t b = Image::block(c.il);
    EXPECT_EXIT(load_code(b, img.symbols), testing::ExitedWithCode(1), c.message) << c.message;
  }
}

}  // namespace
