/*
 * Compares the text that list_code prints for small hand-made code blocks with the exact listing
 * expected, covering each kind of operand and code that cannot be decoded.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/il_listing.h"
#include "core/opcodes.h"

namespace {

// Symbol 5 is the one routine with arguments and a target, so a PROC naming it takes five words
// and a PROC naming 4 takes two.
struct Names : IlNames {
  std::string symbol(int32_t s) override { return s == 9 ? "\"hi\\n\"" : "v" + std::to_string(s); }
  int call_args(int32_t r) override { return r == 5 ? 2 : 0; }
  bool call_has_target(int32_t r) override { return r == 5; }
};

std::string listing(const std::vector<int32_t>& il) {
  // The block starts with its length, so instruction positions count from 1.
  std::vector<int32_t> code{int32_t(il.size())};
  code.insert(code.end(), il.begin(), il.end());
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  Names names;
  list_code(f, "r", code.data(), names);
  // Closing the stream must come first: buf and len are final only after it.
  std::fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

TEST(Listing, EveryOperandKind) {
  EXPECT_EQ(listing({op::PUTS, 1, 9, op::IF, 3, 12, op::PROC, 4, op::PROC, 5, 1, 2, 3,
                     op::STARTLINE, 7, op::ASSIGN, 0, 3, op::CONCAT_N, 2, 1, 2, 3, op::RETURNT}),
            "routine r (24 words)\n"
            "    1: PUTS v1, \"hi\\n\"\n"
            "    4: IF v3, ->12\n"
            "    7: PROC v4\n"
            "    9: PROC v5, v1, v2, v3\n"
            "   14: STARTLINE 7\n"
            "   16: ASSIGN -, v3\n"
            "   19: CONCAT_N 2, v1, v2, v3\n"
            "   24: RETURNT\n"
            "\n");
}

// An unknown opcode or an instruction cut short by the end of the block stops the listing, since
// the next position can't be known.
TEST(Listing, BadCodeEndsTheListing) {
  EXPECT_EQ(listing({op::RETURNT, 200, op::RETURNT}),
            "routine r (3 words)\n    1: RETURNT\n    2: ?? 200\n\n");
  EXPECT_EQ(listing({op::PLUS, 1}), "routine r (2 words)\n    1: PLUS v1, ...\n\n");
  EXPECT_EQ(listing({}), "routine r (0 words)\n\n");
}

}  // namespace
