/*
 * Checks the formatted output of sprintf and printf: what each conversion prints, how values are
 * handed out to conversions, and the fatal message for a bad format or value. Most tests call
 * svc_sprintf, which returns its result as a sequence of characters, and turn that into a
 * std::string with text. Failing calls end the process, so they run as death tests in a child and
 * are matched by exit status and message.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "value_fixture.h"
#include "core/alloc.h"
#include "core/object.h"
#include "runtime/file_table.h"
#include "runtime/output.h"

namespace {

object S(const char* t) { return new_string(t); }
using valtest::D;
constexpr auto Seq = valtest::S;
using valtest::in_scratch;

// Expects a flat sequence of character codes. Elements start at index 1, and each is cut to one
// byte.
std::string text(object s) {
  std::string r;
  SeqBlock* b = SEQ_PTR(s);
  for (int32_t i = 1; i <= b->length; i++) r.push_back(char(elems(b)[i]));
  return r;
}


class Printf : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_init();
    file_table_init();
  }
};

struct Case {
  const char* format;
  // A sequence supplies one value per conversion, and an atom serves every conversion in the
  // format: "%d and %d" with 7 prints 7 twice.
  object values;
  std::string expected;
};

TEST_F(Printf, Conversions) {
  // %d drops the fraction toward zero and is not held to 32 bits, as 3e10 shows. %x prints
  // negative numbers as their 32-bit pattern, so -2.0 gives FFFFFFFE. A bare string counts as a
  // list of values, so "%s" with "abc" takes the first one, 97, and prints "a"; wrapping the
  // string in a sequence prints it whole.
  const Case cases[] = {
      {"%d%%", 50, "50%"},
      {"%5d", D(3e10), "30000000000"},
      {"%5.2d|", D(-5e12), "-5000000000000|"},
      {"%d", D(2.7), "2"},
      {"%d", D(-2.7), "-2"},
      {"%+d %-4d|", Seq({5, 7}), "+5 7   |"},
      {"%x", -1, "FFFFFFFF"},
      {"%x", D(4294967295.0), "FFFFFFFF"},
      {"%x", D(2147483648.0), "80000000"},
      {"%x", D(-2.0), "FFFFFFFE"},
      {"%x", 255, "FF"},
      {"%o", 8, "10"},
      {"%5.2f", D(3.14159), " 3.14"},
      {"%e", D(12345.678), "1.234568e+04"},
      {"%g", 100000, "100000"},
      {"%g", D(1e20), "1e+20"},
      {"%f", 2, "2.000000"},
      {"%s", Seq({S("abc")}), "abc"},
      {"%s", S("abc"), "a"},
      {"%s", 66, "B"},
      {"[%-5s][%5s][%.2s]", Seq({S("ab"), S("cd"), S("xyz")}), "[ab   ][   cd][xy]"},
      {"%d and %d", 7, "7 and 7"},
      {"no conversions", Seq({}), "no conversions"},
      {"", 5, ""},
      {"a%%b", Seq({}), "a%b"},
  };
  for (const Case& c : cases) {
    object r = svc_sprintf(S(c.format), c.values);
    EXPECT_EQ(text(r), c.expected) << "format " << c.format;
  }
}

TEST_F(Printf, AtomFormatIsOneCharacter) {
  // With an atom as the format the values are not used at all, and a fraction is cut: 66.9 gives
  // 66, 'B'. 321 is 256 + 65, which leaves 'A'.
  EXPECT_EQ(text(svc_sprintf(65, Seq({1, 2}))), "A");
  EXPECT_EQ(text(svc_sprintf(D(66.9), 0)), "B");
  EXPECT_EQ(text(svc_sprintf(321, 0)), "A");   // low 8 bits
}

TEST_F(Printf, LongTextsComeOutWhole) {
  std::string lit(250, 'z');
  // The lengths are well above ordinary buffer sizes for a literal run, a padded number and a
  // string argument. "%1500d" must give 1498 blanks and then "42".
  EXPECT_EQ(text(svc_sprintf(S((lit + "%d" + lit).c_str()), 1)), lit + "1" + lit);
  std::string wide = text(svc_sprintf(S("%1500d"), 42));
  ASSERT_EQ(wide.size(), 1500u);
  EXPECT_EQ(wide.substr(1498), "42");
  std::string arg(3000, 'q');
  EXPECT_EQ(text(svc_sprintf(S("<%s>"), Seq({S(arg.c_str())}))), "<" + arg + ">");
}

TEST_F(Printf, ZeroCharacterEndsTheText) {
  object f = Seq({'a', 0, 'b'});
  // The result has length 1: the zero in the format is not copied, and neither is the 'b' after
  // it.
  EXPECT_EQ(text(svc_sprintf(f, Seq({}))), "a");
}

struct Failure {
  object format;
  object values;
  const char* message;
};

TEST_F(Printf, FailuresAreFatalWithTheirMessages) {
  // A specifier is quoted in the message as far as it was read, so "% d" is reported as "% ", the
  // blank being refused at once. The two numbers for %x and %o lie one above the largest unsigned
  // and one below the smallest signed 32-bit value. A nested sequence is refused in the format as
  // well as in a string argument.
  const Failure cases[] = {
      {S("%d %d"), Seq({1}), "not enough values to print in sprintf\\(\\)"},
      {S("%d"), Seq({}), "not enough values to print in sprintf\\(\\)"},
      {S("50%"), Seq({1}), "format specifier is incomplete \\(%\\)"},
      {S("%5."), Seq({1}), "format specifier is incomplete \\(%5\\.\\)"},
      {S("%c"), Seq({1}), "Unknown printf format \\(%c\\)"},
      {S("%5i"), 3, "Unknown printf format \\(%5i\\)"},
      {S("% d"), 3, "Unknown printf format \\(% \\)"},
      {S("%x"), D(4294967296.0), "number is too big for %x or %o format"},
      {S("%o"), D(-2147483649.0), "number is too big for %x or %o format"},
      {Seq({'%', Seq({}), 'd'}), 1, "sequence found inside character string"},
      {S("%s"), Seq({Seq({'a', Seq({'b'})})}), "sequence found inside character string"},
  };
  for (const Failure& c : cases)
    EXPECT_EXIT(in_scratch([&] { svc_sprintf(c.format, c.values); }), ::testing::ExitedWithCode(1), c.message);
}

TEST_F(Printf, PrintfNamesItselfAndChecksTheFile) {
  // The same shortage of values as above, but the message must name printf and not sprintf.
  EXPECT_EXIT(in_scratch([] { svc_printf(1, S("%d"), Seq({})); }), ::testing::ExitedWithCode(1),
              "not enough values to print in printf\\(\\)");
  EXPECT_EXIT(in_scratch([] { svc_printf(0, S("x"), Seq({})); }), ::testing::ExitedWithCode(1),
              "wrong file mode for attempted operation");
}

}  // namespace
