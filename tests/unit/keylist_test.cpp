/*
 * Checks the fixed layout of the keyword and built-in table, which other code reaches by row
 * number. Rows count from 1: English keywords, their Russian twins, English built-ins, their
 * Russian twins, then the top-level routine. One test walks the whole table and compares twins,
 * the other pins selected rows to exact values, so a row inserted or moved by mistake shows up in
 * either.
 */
#include <gtest/gtest.h>

#include "core/opcodes.h"
#include "lexer/keylist.h"
#include "lexer/symtab.h"
#include "lexer/tokens.h"
#include "support/cp866.h"

TEST(Keylist, OrderAndTwins) {
  keylist_init();
  // An assertion that stops the test, because the loops below index rows up to 199 without
  // checking.
  ASSERT_EQ(keylist.size(), size_t(KEYLIST_SIZE + 1));
  // Reserved words and their Russian twins 24 rows later; routines 75 rows later.
  for (int i = 1; i <= NUM_KEYWORDS; ++i) {
    const KeyEntry& en = keylist[i];
    const KeyEntry& ru = keylist[i + NUM_KEYWORDS];
    EXPECT_EQ(en.scope, SC_KEYWORD);
    EXPECT_EQ(ru.scope, SC_KEYWORD);
    EXPECT_EQ(en.token, ru.token) << en.name;
    // Keywords carry no opcode; only built-in rows do.
    EXPECT_EQ(en.opcode, 0);
  }
  // Every Russian name converted completely to code page 866 bytes.
  for (int i = 25; i <= 48; ++i) EXPECT_EQ(keylist[i].name.find('?'), std::string::npos) << i;
  // The conversion to code page 866 puts '?' where a character has no form, so a '?' in a name
  // means a letter was lost.
  for (int i = 124; i <= 198; ++i) EXPECT_EQ(keylist[i].name.find('?'), std::string::npos) << i;
  for (int i = 49; i <= 123; ++i) {
    const KeyEntry& en = keylist[i];
    // The first pair is rows 49 and 124, the last is rows 123 and 198.
    const KeyEntry& ru = keylist[i + NUM_BUILTINS];
    EXPECT_EQ(en.scope, SC_PREDEF);
    EXPECT_EQ(ru.scope, SC_PREDEF);
    EXPECT_TRUE(en.token == tok::FUNC || en.token == tok::PROC || en.token == tok::TYPE);
    EXPECT_EQ(en.token, ru.token) << en.name;
    EXPECT_EQ(en.opcode, ru.opcode) << en.name;
    EXPECT_EQ(en.num_args, ru.num_args) << en.name;
    EXPECT_EQ(en.effect, ru.effect) << en.name;
  }
  const KeyEntry& top = keylist[199];
  EXPECT_EQ(top.name, "_toplevel_");
  EXPECT_EQ(top.scope, SC_PREDEF);
  EXPECT_EQ(top.token, tok::PROC);
  EXPECT_EQ(top.effect, EFFECT_ALL);
}

TEST(Keylist, SelectedRows) {
  keylist_init();
  struct Row {
    int index;
    const char* name;   // UTF-8
    int32_t token, opcode, num_args, effect;
    const char* op_name;
  };
  const Row rows[] = {
      {1, "if", tok::IF, 0, 0, 0, nullptr},
      {24, "xor", tok::XOR, 0, 0, 0, nullptr},
      {25, "если", tok::IF, 0, 0, 0, nullptr},
      {26, "стоп", tok::END, 0, 0, 0, nullptr},
      {33, "а_если", tok::ELSIF, 0, 0, 0, nullptr},
      {48, "но", tok::XOR, 0, 0, 0, nullptr},
      {49, "length", tok::FUNC, 42, 1, 0, "LENGTH"},
      {50, "puts", tok::PROC, 44, 2, EFFECT_OUTSIDE, "PUTS"},
      {51, "integer", tok::TYPE, 94, 1, 0, "IS_AN_INTEGER"},
      {58, "printf", tok::PROC, 38, 3, EFFECT_OUTSIDE, "PRINTF"},
      {63, "get_key", tok::FUNC, 79, 0, 0, "GET_KEY"},
      {101, "c_proc", tok::PROC, 134, 2, EFFECT_ALL, "C_PROC"},
      {115, "task_yield", tok::PROC, 171, 0, EFFECT_ALL, "TASK_YIELD"},
      {123, "match_from", tok::FUNC, 179, 3, 0, "MATCH_FROM"},
      {124, "длина", tok::FUNC, 42, 1, 0, "LENGTH"},
      {156, "команда_ОС", tok::PROC, 99, 2, EFFECT_OUTSIDE, "SYSTEM"},
      {168, "И_побитно", tok::FUNC, 56, 2, 0, "AND_BITS"},
      {182, "читать_из_памяти_4_байта_со_знаком", tok::FUNC, 141, 1, 0, "PEEK4S"},
      {198, "сопоставить_от", tok::FUNC, 179, 3, 0, "MATCH_FROM"},
  };
  for (const Row& r : rows) {
    const KeyEntry& k = keylist[r.index];
    // The expected names are UTF-8 in this source while the table holds code page 866 bytes, so
    // they are converted before comparing.
    EXPECT_EQ(k.name, cp866(r.name)) << r.index;
    EXPECT_EQ(k.token, r.token) << r.name;
    EXPECT_EQ(k.opcode, r.opcode) << r.name;
    EXPECT_EQ(k.num_args, r.num_args) << r.name;
    EXPECT_EQ(k.effect, r.effect) << r.name;
    // Keyword rows have a null op_name. For the others the opcode must also lead to the right
    // entry of op_info, as 42 leads to "LENGTH" for both length and its twin in row 124.
    if (r.op_name) {
      EXPECT_STREQ(op_info[k.opcode].name, r.op_name);
    }
  }
  // The two-byte name codes 195..255 index rows 49..109.
  EXPECT_EQ(keylist[195 - 146].name, "length");
  EXPECT_EQ(keylist[255 - 146].name, "profile");
}
