#include <gtest/gtest.h>

#include "core/object.h"
#include "lexer/keylist.h"
#include "support/cp866.h"
#include "vocab_fixture.h"

TEST(HashName, Values) {
  struct Case {
    const char* name;
    int32_t bucket;
  };
  const Case cases[] = {
      {"a", 992},     // (97*256 + 97*2 + 1) % 2003 + 1
      {"ab", (98 * 256 + 97 * 2 + 2) % 2003 + 1},
      {"abc", 275},   // 1634722 % 2003 + 1
      {"abcd", 706},  // 105674979 % 2003 + 1
      {"abcdefgh", int32_t((((104 * 256 + 97 * 2 + 8) * 64 + 98) * 64 + 99) % 2003 + 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(hash_name(c.name), c.bucket) << c.name;
  // Bytes above 127 count as 128..255, not as negative chars.
  std::string ru = cp866("я");   // 0xEF
  EXPECT_EQ(hash_name(ru), (0xEF * 256 + 0xEF * 2 + 1) % 2003 + 1);
}

TEST_F(VocabTest, InitialTableFollowsKeylist) {
  EXPECT_EQ(int32_t(symtab.size()) - 1, KEYLIST_SIZE);
  for (int k = 1; k <= KEYLIST_SIZE; ++k) {
    KeyFound f = keyfind(keylist[k].name, -1);
    EXPECT_EQ(f.sym, k) << keylist[k].name;
    EXPECT_EQ(f.token, keylist[k].token);
  }
  EXPECT_EQ(symtab[49].opcode, 42);   // length
  EXPECT_EQ(symtab[49].num_args, 1);
  EXPECT_TRUE(symtab[49].is_routine_entry);
  EXPECT_FALSE(symtab[1].is_routine_entry);
  EXPECT_TRUE(is_integer_type(keyfind(cp866("целое"), -1).sym));
  EXPECT_TRUE(is_integer_type(keyfind("integer", -1).sym));
  EXPECT_TRUE(is_sequence_type(keyfind(cp866("ряд"), -1).sym));
  EXPECT_TRUE(is_atom_type(keyfind(cp866("число"), -1).sym));
  EXPECT_TRUE(is_object_type(keyfind("object", -1).sym));
  EXPECT_EQ(symtab[toplevel_sym].name, "_toplevel_");
  // Every entry is on the creation-order chain.
  for (int k = 1; k < KEYLIST_SIZE; ++k) EXPECT_EQ(symtab[k].next, k + 1);
}

TEST_F(VocabTest, UndeclaredNameGetsOneEntry) {
  KeyFound a = keyfind("counter", -1);
  EXPECT_EQ(a.token, tok::VARIABLE);
  EXPECT_EQ(symtab[a.sym].scope, SC_UNDEFINED);
  EXPECT_EQ(buckets[hash_name("counter")], a.sym);
  EXPECT_EQ(symtab[KEYLIST_SIZE].next, a.sym);   // linked after the last entry
  KeyFound b = keyfind("counter", -1);
  EXPECT_EQ(b.sym, a.sym);
}

TEST_F(VocabTest, GlobalsOfOtherFiles) {
  int32_t in_a = declare("total", SC_GLOBAL, 2);
  int32_t in_b = declare("total", SC_GLOBAL, 3);
  // The own file's global is found at once.
  current_file_no = 2;
  EXPECT_EQ(keyfind("total", -1).sym, in_a);
  current_file_no = 4;
  // Two candidates and no namespace: an ambiguous entry.
  KeyFound f = keyfind("total", -1);
  EXPECT_EQ(symtab[f.sym].scope, SC_MULTIPLY_DEFINED);
  EXPECT_EQ(f.token, tok::VARIABLE);
  // A namespace qualifier selects the file.
  EXPECT_EQ(keyfind("total", 2).sym, in_a);
  EXPECT_EQ(keyfind("total", 3).sym, in_b);
  // Qualified lookup finds only globals of that file.
  EXPECT_EQ(symtab[keyfind("total", 1).sym].scope, SC_UNDEFINED);

  // A single global of another file is found.
  declare("single", SC_GLOBAL, 2);
  EXPECT_EQ(symtab[keyfind("single", -1).sym].file_no, 2);
}

TEST_F(VocabTest, LocalsAndBuiltins) {
  declare("count", SC_GLOBAL, 2);
  int32_t local = declare("count", SC_LOCAL, 1);
  declare("hidden", SC_LOCAL, 2);
  // A local of the current file hides another file's global; another file's local is invisible.
  EXPECT_EQ(keyfind("count", -1).sym, local);
  EXPECT_EQ(symtab[keyfind("hidden", -1).sym].scope, SC_UNDEFINED);

  // A global of another file named like a built-in comes first; otherwise the built-in.
  int32_t mine = declare("length", SC_GLOBAL, 2);
  EXPECT_EQ(keyfind("length", -1).sym, mine);
  EXPECT_EQ(keyfind(cp866("длина"), -1).sym, 49 + NUM_BUILTINS);
  hide(mine);
  EXPECT_EQ(keyfind("length", -1).sym, 49);
}

TEST_F(VocabTest, HideUnlinksFromTheMiddleOfAChain) {
  int32_t first = declare("x", SC_LOCAL, 1);
  int32_t second = declare("x", SC_GLOBAL, 2);
  int32_t third = declare("x", SC_LOCAL, 3);
  int32_t h = hash_name("x");
  ASSERT_EQ(buckets[h], third);
  hide(second);
  EXPECT_EQ(symtab[third].samehash, first);
  hide(third);
  EXPECT_EQ(buckets[h], first);
  hide(first);
  EXPECT_EQ(buckets[h], 0);
}

TEST_F(VocabTest, DefinedYet) {
  int32_t own = declare("v", SC_LOCAL, 1);
  int32_t other = declare("w", SC_GLOBAL, 2);
  defined_yet(other);                        // another file's name may be declared again
  defined_yet(keyfind("length", -1).sym);    // and so may a built-in
  defined_yet(keyfind("fresh", -1).sym);     // and an undeclared name
  this_line = "integer v\n";
  line_number = 3;
  line_pos = 10;
  EXPECT_EXIT(defined_yet(own), ::testing::ExitedWithCode(1), "attempt to redefine v");
}

TEST_F(VocabTest, IntegerLiteralCache) {
  int32_t five = new_int_literal(5);
  EXPECT_EQ(new_int_literal(5), five);
  EXPECT_EQ(symtab[five].mode, M_CONSTANT);
  EXPECT_EQ(symtab[five].obj, 5);

  // The 21st entry (5, then 1001..1020) cuts the cache back to its newest half, 1011..1020.
  std::vector<int32_t> sym(22);
  for (int v = 1; v <= 21; ++v) sym[v] = new_int_literal(1000 + v);
  EXPECT_EQ(new_int_literal(1021), sym[21]);
  EXPECT_EQ(new_int_literal(1011), sym[11]);
  EXPECT_NE(new_int_literal(1010), sym[10]);
  EXPECT_NE(new_int_literal(5), five);
}

TEST_F(VocabTest, StringAndDoubleLiterals) {
  int32_t hi = new_string_literal(std::string("hi\n"));
  int32_t half = new_double_literal(0.5);
  EXPECT_EQ(new_string_literal(std::string("hi\n")), hi);
  EXPECT_EQ(new_double_literal(0.5), half);
  EXPECT_EQ(symtab[half].mode, M_CONSTANT);
  EXPECT_TRUE(IS_DBL(symtab[half].obj));
  EXPECT_NE(new_string_literal(std::string("hi")), hi);
  // A string and a double never match each other; {} is a literal of its own.
  int32_t empty = new_string_literal(std::string());
  EXPECT_NE(empty, hi);
  EXPECT_EQ(new_string_literal(std::string()), empty);

  // A hit moves to the front, so it survives a later run of 19 new literals...
  EXPECT_EQ(new_string_literal(std::string("hi\n")), hi);
  EXPECT_EQ(literal_chain, hi);
  for (int i = 0; i < 19; ++i) new_double_literal(10.25 + i);
  EXPECT_EQ(new_string_literal(std::string("hi\n")), hi);
  // ...but the walk looks at no more than 20 entries.
  for (int i = 0; i < 20; ++i) new_double_literal(100.25 + i);
  EXPECT_NE(new_string_literal(std::string("hi\n")), hi);
}

TEST_F(VocabTest, TemporariesAreReused) {
  int32_t t1 = new_temp();
  int32_t t2 = new_temp();
  EXPECT_NE(t1, t2);
  EXPECT_EQ(temp_count, 2);
  EXPECT_EQ(symtab[t1].mode, M_TEMP);
  EXPECT_EQ(symtab[t1].scope, TEMP_IN_USE);
  EXPECT_EQ(symtab[toplevel_sym].temps, t2);   // newest at the head of the routine's list
  EXPECT_EQ(symtab[t2].next, t1);
  symtab[t1].scope = TEMP_FREE;                // released by the emitter
  symtab[t1].usage = KIND_INTEGER;
  symtab[t1].obj = 7;
  EXPECT_EQ(new_temp(), t1);
  EXPECT_EQ(symtab[t1].usage, KIND_OBJECT);
  EXPECT_EQ(symtab[t1].obj, NOVALUE);
  EXPECT_EQ(temp_count, 2);
  // Temporaries are not on the creation-order chain.
  EXPECT_EQ(symtab[last_sym].next, 0);
}

TEST_F(VocabTest, IdleSymbolWarnings) {
  struct Case {
    int32_t scope, mode, usage, varnum;
    const char* expected;   // "" for no warning
  };
  const Case cases[] = {
      {SC_LOCAL, M_NORMAL, 0, 0, "Warning: local variable n in dir/main.tx is not used\n"},
      {SC_LOCAL, M_NORMAL, U_READ, 0,
       "Warning: local variable n in dir/main.tx is never assigned a value\n"},
      {SC_LOCAL, M_NORMAL, U_WRITTEN, 0, ""},
      {SC_LOCAL, M_NORMAL, U_READ | U_WRITTEN, 0, ""},
      {SC_LOCAL, M_CONSTANT, U_WRITTEN, 0, "Warning: local constant n in dir/main.tx is not used\n"},
      {SC_PRIVATE, M_NORMAL, 0, 0, "Warning: parameter n in f() in main.tx is not used\n"},
      {SC_PRIVATE, M_NORMAL, U_READ, 2,
       "Warning: private variable n in f() in main.tx is never assigned a value\n"},
  };
  int32_t f = declare("f", SC_LOCAL, 1);
  symtab[f].extend_routine();
  symtab[f].num_args = 2;
  current_routine = f;
  for (const Case& c : cases) {
    warning_list.clear();
    int32_t s = declare("n", c.scope, 1);
    symtab[s].mode = c.mode;
    symtab[s].usage = c.usage;
    symtab[s].varnum = c.varnum;
    warn_idle(s, f);
    if (*c.expected) {
      ASSERT_EQ(warning_list.size(), 1u);
      EXPECT_EQ(warning_list[0], c.expected);
    } else {
      EXPECT_TRUE(warning_list.empty()) << warning_list[0];
    }
  }
  language = 2;
  warning_list.clear();
  int32_t s = declare("n", SC_PRIVATE, 1);
  warn_idle(s, f);
  ASSERT_EQ(warning_list.size(), 1u);
  EXPECT_EQ(warning_list[0], cp866("Внимание: аргумент n в f() в main.tx - не используется\n"));
}
