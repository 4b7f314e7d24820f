// Scanner: tokens, numbers, strings and character constants, name codes, qualified names,
// option words, and robustness against arbitrary input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lexer_fixture.h"
#include "core/alloc.h"
#include "core/object.h"
#include "lexer/keylist.h"
#include "lexer/options.h"
#include "lexer/scanner.h"
#include "lexer/source_files.h"
#include "lexer/source_lines.h"
#include "lexer/symtab.h"
#include "support/messages.h"

namespace {

// Each test runs in a fresh temporary directory with a main file holding the given text.
class ScannerTest : public LexerTest {
 protected:
  // Every token up to the end of the main file (the end itself not included).
  std::vector<::Token> scan_all(const std::string& text) {
    start(text);
    std::vector<::Token> out;
    // The limit makes a scanner that never reaches the end of the file show up as a wrong token
    // list and not as a test that hangs.
    for (int guard = 0; guard < 10000; ++guard) {
      ::Token t = Scanner();
      if (t.code == tok::END_OF_FILE) break;
      out.push_back(t);
    }
    return out;
  }

  std::vector<int32_t> codes(const std::string& text) {
    std::vector<int32_t> out;
    for (const ::Token& t : scan_all(text)) out.push_back(t.code);
    return out;
  }

  // The value of the literal of the single token in text.
  object literal(const std::string& text) {
    std::vector<::Token> t = scan_all(text);
    EXPECT_EQ(t.size(), 1u) << text;
    EXPECT_EQ(t.at(0).code, tok::ATOM) << text;
    // The token carries an index into symtab, and the constant itself is in the obj field of that
    // entry.
    return symtab[t.at(0).value].obj;
  }
};

// The object must be an integer or a double, since whatever is not an integer is followed as a
// double reference.
double number_of(object x) { return IS_INT(x) ? double(x) : DBL_PTR(x)->value; }

using namespace tok;

TEST_F(ScannerTest, OperatorsAndPunctuation) {
  // "==" is no operator of its own and comes out as two EQUALS. "!>" means not greater and so
  // shares LESSEQ with "<=", while a lone "!" is BANG. In "1..3" the two dots end the number and
  // make SLICE. An underscore cannot start a name, so "_x" is an illegal character followed by a
  // variable.
  struct Case {
    const char* text;
    std::vector<int32_t> codes;
  } cases[] = {
      {"x=1", {VARIABLE, EQUALS, ATOM}},
      {"x==1", {VARIABLE, EQUALS, EQUALS, ATOM}},
      {"a !> b", {VARIABLE, LESSEQ, VARIABLE}},
      {"a !< b", {VARIABLE, GREATEREQ, VARIABLE}},
      {"a ! b != c", {VARIABLE, BANG, VARIABLE, NOTEQ, VARIABLE}},
      {"< <= > >=", {LESS, LESSEQ, GREATER, GREATEREQ}},
      {"+ += - -= * *= / /= & &=",
       {PLUS, PLUS_EQUALS, MINUS, MINUS_EQUALS, MULTIPLY, MULTIPLY_EQUALS, DIVIDE, DIVIDE_EQUALS,
        CONCAT, CONCAT_EQUALS}},
      {"1..3", {ATOM, SLICE, ATOM}},
      {"1.5..2", {ATOM, SLICE, ATOM}},
      {"$:{}()[],?", {DOLLAR, COLON, LEFT_BRACE, RIGHT_BRACE, LEFT_PAREN, RIGHT_PAREN,
                      LEFT_SQUARE, RIGHT_SQUARE, COMMA, QUESTION_MARK}},
      {"; @ ^ ` | ~ % \\ _x", {ILLEGAL_CHAR, ILLEGAL_CHAR, ILLEGAL_CHAR, ILLEGAL_CHAR,
                              ILLEGAL_CHAR, ILLEGAL_CHAR, ILLEGAL_CHAR, ILLEGAL_CHAR,
                              ILLEGAL_CHAR, VARIABLE}},
      {"a -- b c\nd", {VARIABLE, VARIABLE}},
      {"a--b\n--\nc", {VARIABLE, VARIABLE}},
      {"a\rb c\nd", {VARIABLE, VARIABLE}},     // a CR ends the line
      {"x \r\ny", {VARIABLE, VARIABLE}},
      {"\t x_1y\t", {VARIABLE}},
      {"if x then end if", {IF, VARIABLE, THEN, END, IF}},
      {"while for else exit do to by", {WHILE, FOR, ELSE, EXIT, DO, TO, BY}},
  };
  for (const Case& c : cases) {
    // The framework has already run SetUp for the first case, so each round tears down and sets up
    // again to get a new main file and scanner state. The last SetUp is matched by the TearDown of
    // the framework.
    TearDown();
    SetUp();
    EXPECT_EQ(codes(c.text), c.codes) << c.text;
  }
}

TEST_F(ScannerTest, NamesCarryTheirSymbol) {
  std::vector<::Token> t = scan_all("abc length abc \xA5\xE1\xAB\xA8");   // "если" in cp866
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].code, VARIABLE);
  // Both uses of abc must lead to one and the same symbol.
  EXPECT_EQ(t[0].value, t[2].value);
  EXPECT_EQ(symtab[t[0].value].name, "abc");
  EXPECT_EQ(t[1].code, FUNC);
  EXPECT_EQ(symtab[t[1].value].name, "length");
  EXPECT_EQ(t[3].code, IF);
}

TEST_F(ScannerTest, OneAndTwoByteNameCodes) {
  // One-byte keyword codes map onto the table, skipping 9, 10 and 13.
  struct Case {
    int byte;
    int32_t token;
  } cases[] = {{1, IF}, {2, END}, {8, DO}, {11, ELSIF}, {12, WHILE}, {14, CONSTANT}, {19, FUNCTION},
               {25, WITHOUT}, {27, IF}, {28, END}};
  std::string text;
  for (const Case& c : cases) text += char(c.byte);
  std::vector<::Token> t = scan_all(text + "\n");
  // No blanks separate the bytes, so each of them has to end its token by itself.
  ASSERT_EQ(t.size(), std::size(cases));
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].code, cases[i].token) << "byte " << cases[i].byte;
    EXPECT_EQ(t[i].value, 0);
  }

  TearDown();
  SetUp();
  // Two-byte codes: 127 then X names keylist entry X - 146.
  std::vector<::Token> r = scan_all("\x7f\x93 \x7f\xc3 \x7f\xff \x7f\x05");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].code, keylist[1].token);
  EXPECT_EQ(r[1].code, FUNC);
  EXPECT_EQ(symtab[r[1].value].name, keylist[195 - 146].name);
  EXPECT_EQ(symtab[r[2].value].name, keylist[255 - 146].name);
  EXPECT_EQ(r[3].code, ILLEGAL_CHAR);   // a code below 147 names nothing
  EXPECT_EQ(r[4].code, ELSE);           // and its second byte is scanned on its own
}

TEST_F(ScannerTest, NumberValuesAndKinds) {
  // Plain and hex digits give an integer up to 1073741823 and a double from there on. A decimal
  // point or an exponent makes a double even when the value is whole, as with 1e3, and 1e-400 is a
  // double that has sunk to 0.
  struct Case {
    const char* text;
    bool is_int;
    double value;
  } cases[] = {
      {"0", true, 0},
      {"999999999", true, 999999999},
      {"1073741823", true, 1073741823},
      {"0000000000001", true, 1},
      {"1073741824", false, 1073741824.0},
      {"12345678901234567890", false, 12345678901234567890.0},
      {"1.5", false, 1.5},
      {".25", false, 0.25},
      {"1e3", false, 1000},
      {"1E+2", false, 100},
      {"25e-1", false, 2.5},
      {"#FF", true, 255},
      {"#0", true, 0},
      {"#3FFFFFFF", true, 1073741823},
      {"#40000000", false, 1073741824.0},
      {"#FFFFFFFF", false, 4294967295.0},
      // correctly rounded, not accumulated digit by digit
      {"0.1", false, 0.1},
      {"0.1234567890123456789", false, 0.1234567890123456789},
      {"3.14159265358979323846", false, 3.14159265358979323846},
      {"1.7976931348623157e308", false, DBL_MAX},
      {"4.9e-324", false, 4.9e-324},
      {"123456789012345678901234567890e-20", false, 1234567890.1234567890123456789},
      {"1e-400", false, 0},
      {"0e400", false, 0},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    object x = literal(c.text);
    EXPECT_EQ(IS_INT(x), c.is_int) << c.text;
    // This compares exactly, so an error in the last bit of a conversion fails the test.
    EXPECT_EQ(number_of(x), c.value) << c.text;
  }
  // Numbers too large for a double become positive infinity and not an error. In 12e308 the
  // exponent alone is in range but the value, 1.2e309, is not; the last exponent does not even fit
  // in 32 bits.
  for (const char* text : {"1e400", "1e309", "12e308", "1e99999999999"}) {
    TearDown();
    SetUp();
    double d = number_of(literal(text));
    EXPECT_TRUE(std::isinf(d) && d > 0) << text;
  }
}

TEST_F(ScannerTest, NumberEndsBeforeFollowingText) {
  std::vector<::Token> t = scan_all("12abc 3.5) #1Fg");
  // A number stops at the first character that cannot belong to it, with no blank needed: 12 and
  // abc, 3.5 and the parenthesis, then #1F (16 + 15 = 31) and g, since hex digits are capitals.
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(symtab[t[0].value].obj, 12);
  EXPECT_EQ(t[1].code, VARIABLE);
  EXPECT_EQ(number_of(symtab[t[2].value].obj), 3.5);
  EXPECT_EQ(t[3].code, RIGHT_PAREN);
  EXPECT_EQ(symtab[t[4].value].obj, 31);
  EXPECT_EQ(t[5].code, VARIABLE);
}

TEST_F(ScannerTest, StringsAndCharacterConstants) {
  // The first string holds eight characters once its escapes are resolved: a, tab, b, newline,
  // carriage return, backslash, double quote and apostrophe. The last one shows that bytes above
  // 127 pass through unchanged.
  std::vector<::Token> t = scan_all("\"a\\tb\\n\\r\\\\\\\"\\'\" \"\" '\\n' 'x' '\\'' '\"' \"\x80\xFF\"");
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[0].code, STRING);
  EXPECT_EQ(t[1].code, STRING);
  EXPECT_EQ(symtab[t[2].value].obj, 10);
  EXPECT_EQ(symtab[t[3].value].obj, 'x');
  EXPECT_EQ(symtab[t[4].value].obj, '\'');
  EXPECT_EQ(symtab[t[5].value].obj, '"');
  auto text_of = [](object s) {
    std::string out;
    SeqBlock* p = SEQ_PTR(s);
    for (int i = 1; i <= p->length; ++i) out += char(elems(p)[i]);
    return out;
  };
  EXPECT_EQ(text_of(symtab[t[0].value].obj), "a\tb\n\r\\\"'");
  EXPECT_EQ(text_of(symtab[t[1].value].obj), "");
  EXPECT_EQ(text_of(symtab[t[6].value].obj), "\x80\xFF");
}

TEST_F(ScannerTest, ShebangOnlyOnFirstLine) {
  // The first line is skipped whole, options included, so the x on the second line is the one
  // token left.
  EXPECT_EQ(codes("#!/usr/bin/tx -x\nx"), std::vector<int32_t>{VARIABLE});
  TearDown();
  SetUp();
  EXPECT_EXIT(codes("x\n#!tx\n"), ::testing::ExitedWithCode(1),
              "main.tx:2\n#! may only be on the first line of a program");
}

// Each text fails to scan with the given message, reported at the given line.
TEST_F(ScannerTest, ScanErrors) {
  // Near misses give different messages: "1ex" has no exponent at all, while "1e-x" has a sign
  // with no digits after it. "#ff" fails because small letters are no hex digits. The text with a
  // zero byte is built with its length, as it would otherwise end at "ab".
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"x = \"abc\tdef\"", "tab character found in string - use \\\\t instead"},
      {"x = '\t'", "tab character found in string - use \\\\t instead"},
      {"x = \"abc", "end of line reached with no closing \""},
      {"x = \"abc\r\"", "end of line reached with no closing \""},
      {"x = \"\\q\"", "unknown escape character"},
      {"x = '\\d'", "unknown escape character"},
      {"x = ''", "single-quote character is empty"},
      {"x = 'ab'", "character constant is missing a closing '"},
      {"x = 'a", "character constant is missing a closing '"},
      {"x = '", "character constant is missing a closing '"},
      {".5.5", "only one decimal point allowed"},
      {"5.x", "fractional part of number is missing"},
      {"5.e3", "fractional part of number is missing"},
      {"1ex", "exponent not formed correctly"},
      {"1e-x", "number not formed correctly"},
      {".e5", "number not formed correctly"},
      {". x", "number not formed correctly"},
      {"#ff", "hex number not formed correctly"},
      {"#", "hex number not formed correctly"},
      {std::string("ab\0c", 4), "illegal character \\(ASCII 0\\)"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    // The added newline closes the line, which is what the unfinished strings and character
    // constants run into.
    EXPECT_EXIT(codes(c.text + "\n"), ::testing::ExitedWithCode(1),
                std::string("main.tx:1\n") + c.message)
        << c.text;
  }
}

TEST_F(ScannerTest, QualifiedNames) {
  // A namespace naming file 2, which has a global variable v and a global function f.
  start("ns : v ns:f ns x ns:undeclared\n");
  // The name is looked up before scanning so that its symbol can be turned into a namespace by
  // hand. The scanner then finds that entry when it reads ns.
  int32_t ns = keyfind("ns", -1).sym;
  symtab[ns].token = NAMESPACE;
  symtab[ns].scope = SC_LOCAL;
  symtab[ns].obj = 2;
  for (auto [name, token] : {std::pair{"v", VARIABLE}, std::pair{"f", FUNC}}) {
    int32_t h = hash_name(name);
    // The new symbol goes to the front of its hash chain: the old head is passed in as its link
    // and the bucket is then pointed at it. Without the second step a lookup would not reach the
    // symbol.
    int32_t s = new_entry(name, 0, SC_GLOBAL, token, h, buckets[h], 0);
    buckets[h] = s;
    // This must equal the obj of the namespace, as a qualified name is looked for in the file that
    // the namespace stands for.
    symtab[s].file_no = 2;
  }
  std::vector<::Token> t;
  for (::Token k = Scanner(); k.code != END_OF_FILE; k = Scanner()) t.push_back(k);
  // "ns : v" is one token in spite of the blanks around the colon, and so are "ns:f" and
  // "ns:undeclared"; the bare ns and x make five.
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].code, QUALIFIED_VARIABLE);
  EXPECT_EQ(symtab[t[0].value].name, "v");
  EXPECT_EQ(symtab[t[0].value].file_no, 2);
  EXPECT_EQ(t[1].code, QUALIFIED_FUNC);
  EXPECT_EQ(t[2].code, NAMESPACE);
  EXPECT_EQ(t[2].value, ns);
  EXPECT_EQ(t[3].code, VARIABLE);
  EXPECT_EQ(t[4].code, QUALIFIED_VARIABLE);
  // An unknown name after a namespace is no error at this stage; it gets a symbol marked as
  // undefined.
  EXPECT_EQ(symtab[t[4].value].scope, SC_UNDEFINED);

  TearDown();
  SetUp();
  start("ns : \n");
  int32_t ns2 = keyfind("ns", -1).sym;
  symtab[ns2].token = NAMESPACE;
  symtab[ns2].obj = 2;
  // With nothing after the colon on the line there is no name to qualify, and the scan ends with
  // an error.
  EXPECT_EXIT(Scanner(), ::testing::ExitedWithCode(1), "an identifier is expected here");
}

TEST_F(ScannerTest, OptionWords) {
  start("  profile_time 100\n");
  // Leading blanks are skipped and underscores belong to the word. The scanner then goes on right
  // behind it and finds the 100.
  EXPECT_EQ(option_word(), "profile_time");
  ::Token t = Scanner();
  EXPECT_EQ(t.code, ATOM);
  EXPECT_EQ(symtab[t.value].obj, 100);

  TearDown();
  SetUp();
  // A comment glued to the word is cut off; with a blank after it the line is done.
  start("trace--on more words\nnext\n");
  EXPECT_EQ(option_word(), "trace");
  // The rest of the line was thrown away and the next one has already been read.
  EXPECT_EQ(line_number, 2);
  t = Scanner();
  EXPECT_EQ(symtab[t.value].name, "next");

  TearDown();
  SetUp();
  start("warning--\nnext\n");
  EXPECT_EQ(option_word(), "warning");
  EXPECT_EQ(line_number, 1);
  EXPECT_EQ(symtab[Scanner().value].name, "next");
}

TEST_F(ScannerTest, EndOfFileComesBackEveryTime) {
  start("x");
  EXPECT_EQ(Scanner().code, VARIABLE);
  EXPECT_EQ(Scanner().code, END_OF_FILE);
  // At the end the current line is replaced by one that holds byte 26, and scanning it again
  // reports the end again.
  EXPECT_EQ(this_line, "\x1a\n");
  EXPECT_EQ(Scanner().code, END_OF_FILE);
}

// Random and mutated sources never crash or hang the scanner: each run ends in a child process
// either at the end of the file (status 0) or through a compile error (status 1).
TEST_F(ScannerTest, ArbitraryInputNeverCrashes) {
  const std::string corpus =
      "include lib.tx as L\nx = {1, 2.5e3, #FF, 'a', \"s\\n\"} -- c\n"
      "if a !> b then ? L:x[1..$] end if\n#!x\n\x01\x7f\xc3\x1b 1e400 .5 \r\n";
  // The fixed seed gives the same 300 texts in every run, so a failing case number can be
  // repeated.
  std::mt19937 rng(12345);
  // Kind 0 is up to 199 random bytes, kind 1 a beginning of the corpus cut anywhere, and kind 2
  // the corpus with one to eight bytes overwritten and a random part of the front cut off.
  auto random_text = [&](int kind) {
    std::string s;
    if (kind == 0) {
      int n = rng() % 200;
      for (int i = 0; i < n; ++i) s += char(rng() % 256);
    } else if (kind == 1) {
      s = corpus.substr(0, rng() % corpus.size());
    } else {
      s = corpus;
      for (int k = rng() % 8; k >= 0; --k) s[rng() % s.size()] = char(rng() % 256);
      s = s.substr(rng() % s.size());
    }
    return s;
  };
  for (int i = 0; i < 300; ++i) {
    std::string text = random_text(i % 3);
    // A compile error ends the process, so each text gets a child of its own. The child also
    // starts from the state that SetUp left in the parent, which no earlier case has touched.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A hanging scanner is killed by the alarm signal after five seconds, and the parent then
      // sees a child that did not exit normally.
      alarm(5);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      dup2(devnull, 1);
      start(text);
      for (int n = 0; n < 100000; ++n) {
        ::Token t = Scanner();
        // These two lines stand in for the parser, which has to call include_scan after an include
        // and option_word after with or without; the rest of such a line is not scanned as
        // ordinary tokens.
        if (t.code == INCLUDE) include_scan();
        if (t.code == WITH || t.code == WITHOUT) option_word();
        // At the end of a file include_pop goes back to the including file, and the next line has
        // to be read before scanning goes on. When there is none to go back to, the run is over.
        // _exit leaves out the exit handlers and buffered output that the child inherited from the
        // test program.
        if (t.code == END_OF_FILE && !include_pop()) _exit(0);
        if (t.code == END_OF_FILE) read_line();
      }
      _exit(2);   // too many tokens: the scanner is not advancing
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Checked first, because the exit status below has a meaning only for a child that exited by
    // itself.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status) << " on case " << i;
    ASSERT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1)
        << "status " << WEXITSTATUS(status) << " on case " << i;
  }
}

}  // namespace
