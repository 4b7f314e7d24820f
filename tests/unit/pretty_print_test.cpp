/*
 * Checks the text that the ? statement, print and the error report make from values. Two paths are
 * used: svc_qprint and svc_print write to a temporary file behind entry 3 of the file table, while
 * print_object writes to a string target that is reset before a run and taken after it. The cases
 * cover line breaks and indentation, the line budget, characters shown beside their codes, and
 * very deep nesting.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "value_fixture.h"
#include "core/alloc.h"
#include "core/object.h"
#include "runtime/file_table.h"
#include "runtime/output.h"

namespace {

object S(const char* t) { return new_string(t); }
// S makes strings in this file, so the sequence builder of the fixture goes by another name.
constexpr auto Seq = valtest::S;
using valtest::Range;

// Entry 3 of the file table writes into a temporary file that the test reads back.
class Printer : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_init();
    file_table_init();
    f_ = std::tmpfile();
    file_table[3] = {f_, FM_WRITE, "t"};
    clear_file_caches();
  }
  void TearDown() override {
    // The entry and the caches are cleared before the stream is closed, so nothing in the file
    // table points to a closed stream.
    file_table[3] = FileEntry{};
    clear_file_caches();
    std::fclose(f_);
  }
  std::string written() {
    std::fflush(f_);
    std::string r;
    std::rewind(f_);
    for (int c; (c = std::fgetc(f_)) != EOF;) r.push_back(char(c));
    std::rewind(f_);
    return r;
  }
  std::string qprint(object x) {
    svc_qprint(3, x);
    std::string r = written();
    // Reopening with "w+" empties the file, so the next call reads back its own output and nothing
    // older. The stream object stays the same, which keeps entry 3 valid.
    std::freopen(nullptr, "w+", f_);
    return r;
  }
  std::string print(object x) {
    svc_print(3, x);
    std::string r = written();
    std::freopen(nullptr, "w+", f_);
    return r;
  }
  FILE* f_ = nullptr;
};

TEST_F(Printer, QuestionAndPrintOfSmallObjects) {
  // The ? form breaks lines when an element is a non-empty sequence; {{},{}} stays on one line. It
  // also ends with a newline, which print does not add. Doubles show ten significant digits.
  struct {
    object x;
    const char* q;       // text of ?
    const char* p;       // text of print
  } cases[] = {
      {Seq({1, Seq({2, 3}), 4}), "{\n  1,\n  {2,3},\n  4\n}\n", "{1,{2,3},4}"},
      {S("hi"), "{104,105}\n", "{104,105}"},
      {new_double(2.5), "2.5\n", "2.5"},
      {new_double(3.14159265358979), "3.141592654\n", "3.141592654"},
      {new_double(1e20), "1e+20\n", "1e+20"},
      {-7, "-7\n", "-7"},
      {Seq({}), "{}\n", "{}"},
      {Seq({1, 2, 3}), "{1,2,3}\n", "{1,2,3}"},
      {Seq({Seq({}), Seq({})}), "{{},{}}\n", "{{},{}}"},
      {Seq({Seq({1, Seq({2})}), 3}), "{\n  {\n    1,\n    {2}\n  },\n  3\n}\n", "{{1,{2}},3}"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(qprint(c.x), c.q);
    EXPECT_EQ(print(c.x), c.p);
  }
}

TEST_F(Printer, QuestionWrapsFlatSequencesAtScreenWidthLessEight) {
  ASSERT_EQ(screen_columns() - 8, 72) << "run with output redirected";
  // "1000," is 5 characters: the check after each comma looks 6 ahead of column 72.
  std::string line1 = "{", line2, line3;
  // The brace and 13 numbers reach column 66, and 66 + 6 = 72 still fits; after the 14th the
  // column is 71 and 77 does not, so the line breaks there.
  for (int i = 0; i < 14; i++) line1 += std::to_string(1000 + i) + ",";
  for (int i = 14; i < 28; i++) line2 += std::to_string(1000 + i) + ",";
  line3 = "1028,1029}";
  EXPECT_EQ(qprint(Range(1000, 30)), line1 + "\n" + line2 + "\n" + line3 + "\n");
  std::string flat = print(Range(1000, 30));
  EXPECT_EQ(flat.find('\n'), std::string::npos);
  // 30 numbers of 4 digits, 29 commas and 2 braces make 151.
  EXPECT_EQ(flat.size(), 151u);
}

TEST_F(Printer, ObjectPrinterBudgetAndCharacters) {
  // Budget 1 on a file: the first line break becomes "..." and printing stops.
  string_target_reset();
  EXPECT_EQ(print_object(DEST_STRING, Range(1000, 30), 1, 50, 0, false), -1);
  std::string cut = "{";
  // With width 50 the ninth number ends at column 46, and 46 + 6 is past 50. After the eighth it
  // was 41 + 6 = 47, which fits.
  for (int i = 0; i < 9; i++) cut += std::to_string(1000 + i) + ",";
  object r = string_target_take();
  std::string got;
  for (int32_t i = 1; i <= SEQ_PTR(r)->length; i++) got.push_back(char(elems(SEQ_PTR(r))[i]));
  EXPECT_EQ(got, cut + "...");

  // Pretty with budget 1: the first element line is already past the budget.
  string_target_reset();
  print_object(DEST_STRING, Seq({1, Seq({2})}), 1, 77, 4, true);
  r = string_target_take();
  got.clear();
  for (int32_t i = 1; i <= SEQ_PTR(r)->length; i++) got.push_back(char(elems(SEQ_PTR(r))[i]));
  EXPECT_EQ(got, "{\n       ...");

  // Characters after 32..127 everywhere but standard error.
  string_target_reset();
  print_object(DEST_STRING, Seq({65, 31, 300, 32, 127, new_double(65.0)}), 500, 77, 0, true);
  r = string_target_take();
  got.clear();
  for (int32_t i = 1; i <= SEQ_PTR(r)->length; i++) got.push_back(char(elems(SEQ_PTR(r))[i]));
  // 31 and 300 are outside the range and stay bare. The double 65.0 prints as 65 without a
  // character, although the integer 65 gets one.
  EXPECT_EQ(got, "{65'A',31,300,32' ',127'\x7f',65}");
}

TEST_F(Printer, ErrorReportLayoutOfANestedValue) {
  // As the report prints "    name = value": budget 500, width 77, column len + 6.
  string_target_reset();
  print_object(DEST_STRING, Seq({S("ab"), Seq({1, 2})}), 500, 77, 10, true);
  object r = string_target_take();
  std::string got;
  for (int32_t i = 1; i <= SEQ_PTR(r)->length; i++) got.push_back(char(elems(SEQ_PTR(r))[i]));
  // Column 10 stands for a four-letter name: "    name = " is 11 characters, so the closing brace
  // is indented by 11 to sit under the opening one, and the elements by 13.
  EXPECT_EQ(got, "{\n             {97'a',98'b'},\n             {1,2}\n           }");
}

TEST_F(Printer, AnyDepthOfNestingPrints) {
  object x = Seq({});
  for (int i = 0; i < 300000; i++) x = Seq({x});
  std::string got = print(x);
  // The loop wraps the empty sequence 300000 times, giving 300001 pairs of braces. The last
  // opening brace is at index 300000, so the six characters from 299998 are the middle.
  ASSERT_EQ(got.size(), 600002u);
  EXPECT_EQ(got.substr(299998, 6), "{{{}}}");
}

}  // namespace
