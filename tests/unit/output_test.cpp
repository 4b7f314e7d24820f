/*
 * Checks how text and values reach files and standard output, and which fatal messages bad file
 * numbers and cursor positions give. The tests put a temporary stream straight into the file
 * table, write through the svc_ calls and read the stream back. Output remembers the file it used
 * last, so a test that changes an entry also calls clear_file_caches. Failing calls end the
 * process and therefore run as death tests in a child.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "value_fixture.h"
#include "core/alloc.h"
#include "core/object.h"
#include "runtime/file_table.h"
#include "runtime/output.h"

namespace {

constexpr auto Seq = valtest::S;
using valtest::in_scratch;

// Flushes first so that buffered output is in the file before it is read from the start. Bytes are
// collected one by one, which keeps zero bytes, and c is an int so that byte 255 is not taken for
// EOF.
std::string contents(FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string r;
  for (int c; (c = std::fgetc(f)) != EOF;) r.push_back(char(c));
  return r;
}

class Output : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_init();
    file_table_init();
    clear_file_caches();
  }
};

TEST_F(Output, PutsKeepsZeroBytesInFilesButNotOnStandardOutput) {
  FILE* f = std::tmpfile();
  file_table[3] = {f, FM_WRITE | FM_APPEND, "t"};
  object a0b = Seq({'a', 0, 'b'});
  svc_puts(3, a0b);
  svc_puts(3, 0);
  svc_puts(3, new_double(67.8));
  svc_puts(3, Seq({}));
  // The length is given because the text has zeros inside: three bytes from the sequence, one for
  // the 0, then 67.8 cut to 67, which is 'C'. The empty sequence adds nothing.
  EXPECT_EQ(contents(f), std::string("a\0b\0C", 5));
  file_table[3] = FileEntry{};
  clear_file_caches();
  std::fclose(f);

  bool saved = stdout_is_console;
  // Sends the text down the path for redirected output, which the capture can see. There a
  // sequence is cut at its first zero, so {'a', 0, 'b'} gives just "a".
  stdout_is_console = false;
  testing::internal::CaptureStdout();
  svc_puts(1, a0b);
  svc_puts(1, 0);          // a zero written as text writes nothing
  svc_puts(1, 'z');
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "az");
  stdout_is_console = saved;
}

TEST_F(Output, PutsOfLongTextsGoesInChunks) {
  FILE* f = std::tmpfile();
  file_table[3] = {f, FM_WRITE, "t"};
  SeqBlock* s = new_sequence(3000);
  for (int i = 1; i <= 3000; i++) elems(s)[i] = 'a' + i % 26;
  svc_puts(3, make_sequence_ref(s));
  std::string got = contents(f);
  ASSERT_EQ(got.size(), 3000u);
  // Elements count from 1 and the string from 0, so byte 2999 is element 3000: 3000 % 26 is 10, a
  // 'k'.
  EXPECT_EQ(got[2999], char('a' + 3000 % 26));
  file_table[3] = FileEntry{};
  clear_file_caches();
  std::fclose(f);
}

TEST_F(Output, FileNumberFailures) {
  // 40 and -1 are outside the table, 7 is inside it but closed, and 0 is open but not for writing.
  // The messages are regular expressions, hence the escaped parentheses.
  struct {
    object fn;
    const char* message;
  } cases[] = {
      {Seq({1}), "file number must be an atom"},
      {40, "bad file number \\(40\\)"},
      {-1, "bad file number \\(-1\\)"},
      {7, "file number 7 is not open"},
      {0, "wrong file mode for attempted operation"},
  };
  for (auto& c : cases)
    EXPECT_EXIT(in_scratch([&] { svc_puts(c.fn, 'x'); }), ::testing::ExitedWithCode(1),
                c.message);
  // 39.9 truncates to 39, which is a valid number that is not open.
  EXPECT_EXIT(in_scratch([] { svc_print(new_double(39.9), 1); }), ::testing::ExitedWithCode(1),
              "file number 39 is not open");
}

TEST_F(Output, ClosingAFileClearsTheOutputCache) {
  FILE* f = std::tmpfile();
  file_table[4] = {f, FM_WRITE, "t"};
  svc_print(4, 12);
  svc_print(4, 34);
  EXPECT_EQ(contents(f), "1234");
  // What close does: the entry is marked closed and both caches are cleared.
  file_table[4].mode = 0;
  clear_file_caches();
  // The stream f is still open, so the failure has to come from the mode in the table entry.
  EXPECT_EXIT(in_scratch([] { svc_print(4, 1); }), ::testing::ExitedWithCode(1),
              "file number 4 is not open");
  file_table[4] = FileEntry{};
  std::fclose(f);
}

TEST_F(Output, PositionChecksItsArguments) {
  struct {
    object line, col;
    const char* message;
  } cases[] = {
      {Seq({}), 1, "first argument of position\\(\\) is not an atom"},
      {1, Seq({}), "second argument of position\\(\\) is not an atom"},
      {0, 1, "attempt to move cursor off the screen to line 0, column 1"},
      {1, 500, "attempt to move cursor off the screen to line 1, column 500"},
  };
  for (auto& c : cases)
    EXPECT_EXIT(in_scratch([&] { svc_position(c.line, c.col); }), ::testing::ExitedWithCode(1),
                c.message);
}

}  // namespace
