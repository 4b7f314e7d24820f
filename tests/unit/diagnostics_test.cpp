/*
 * Checks the compiler's error and warning output by comparing exit status, standard error and the
 * report file with exact texts. compile_error and internal_error end the process, so run_child
 * runs them in a forked child and collects an Outcome from the files left in its directory. The
 * tests set shared globals such as this_line, line_pos, language and the warning list beforehand.
 * The child inherits them through fork, and what it changes is lost when it exits.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/cp866.h"
#include "support/messages.h"
#include "vocab_fixture.h"

namespace {

struct Outcome {
  // Stays -1 when the child was ended by a signal and so has no exit code.
  int status = -1;
  std::string err;      // standard error
  std::string report;   // tx.err, "<none>" when not written
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<none>";
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs body in a child process inside a fresh directory, with `input` on standard input.
Outcome run_child(const std::function<void()>& body, const std::string& input = "") {
  // mkdtemp writes the chosen name over the XXXXXX, so this has to be a writable array and not a
  // pointer to a literal.
  char dir_template[] = "/tmp/tx_diag_XXXXXX";
  std::string dir = mkdtemp(dir_template);
  std::string in_path = dir + "/stdin", err_path = dir + "/stderr";
  std::ofstream(in_path, std::ios::binary) << input;
  // Text still buffered at the fork would be copied into the child and could be written twice,
  // once by each process.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // tx.err is a relative name, so it lands in the fresh directory only after this chdir. The
    // codes 97 to 99 tell a failed set-up from a status given by body.
    if (chdir(dir.c_str()) != 0) _exit(99);
    if (!std::freopen(in_path.c_str(), "r", stdin)) _exit(98);
    if (!std::freopen(err_path.c_str(), "w", stderr)) _exit(97);
    body();
    // Reached only when body returns. _exit skips the exit handlers and stream flushing inherited
    // from the test process.
    _exit(0);
  }
  Outcome o;
  int st = 0;
  waitpid(pid, &st, 0);
  o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  o.err = slurp(err_path);
  o.report = slurp(dir + "/tx.err");
  return o;
}

}  // namespace

TEST_F(VocabTest, CompileErrorFormat) {
  struct Case {
    const char* line;
    // One past the column of the caret, counted from 1. For "x = = 1" the value 6 gives four
    // blanks and then the caret in column 5.
    int32_t pos;
    const char* shown;   // the source line and caret as shown
  };
  const Case cases[] = {
      // caret under the second '=' (the last character consumed)
      {"x = = 1\n", 6, "x = = 1\n    ^\n\n"},
      // tabs before the caret are copied
      {"\t\tx = = 1\n", 8, "\t\tx = = 1\n\t\t    ^\n\n"},
      // caret at the first column
      {"?\n", 2, "?\n^\n\n"},
      // the end-of-file line
      {"\x1a", 2, "<end-of-file>\n^\n\n"},
  };
  // Added once in the parent, so each child starts with this warning in its list and shows it
  // after the caret.
  add_warning("first");
  for (const Case& c : cases) {
    this_line = c.line;
    line_pos = c.pos;
    line_number = 7;
    current_file_no = 2;
    Outcome o = run_child([] { compile_error("Syntax error - expected to see possibly ')', not '='"); });
    const std::string head = "lib/a.txi:7\nSyntax error - expected to see possibly ')', not '='\n";
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, head + c.shown + "Warning: first\n");
    EXPECT_EQ(o.report, head + c.shown + "Warning: first\n\n");
  }
}

TEST_F(VocabTest, CompileErrorInRussianAndBeforeAnyLine) {
  language = 2;
  line_number = 2;
  this_line = "s = \"abc\n";
  // The line has nine characters with its newline, so 10 puts the caret in column 9, just after
  // the unclosed text.
  line_pos = 10;
  add_warning("w");
  Outcome o = run_child([] { compile_error(msg(MSG_NO_CLOSING_DQUOTE)); });
  std::string expected = "dir/main.tx:2\n" + cp866("строка должна завершаться кавычкой \"") +
                         "\ns = \"abc\n        ^\n\n" + cp866("Внимание: w\n");
  EXPECT_EQ(o.err, expected);
  // An English text that has a Russian twin is shown in Russian as well.
  Outcome o2 = run_child([] { compile_error("end of line reached with no closing \""); });
  EXPECT_EQ(o2.err, expected);

  language = 1;
  // With an empty this_line neither the source line nor the caret is shown, even though line_pos
  // still holds 10.
  this_line.clear();
  warning_list.clear();
  Outcome o3 = run_child([] { compile_error("unknown command"); });
  EXPECT_EQ(o3.err, "dir/main.tx:2\nunknown command\n");
  EXPECT_EQ(o3.report, "dir/main.tx:2\nunknown command\n\n");
}

TEST_F(VocabTest, ReportFileCannotBeCreated) {
  err_file_name = "no/such/dir/tx.err";
  add_warning("hidden");
  this_line = "x\n";
  line_pos = 2;
  Outcome o = run_child([] { compile_error("unknown command"); });
  EXPECT_EQ(o.status, 1);
  // The error itself comes first, the warnings are not shown.
  EXPECT_EQ(o.err, "dir/main.tx:0\nunknown command\nx\n^\n\n"
                   "Can't create error message file: no/such/dir/tx.err\n");
}

TEST_F(VocabTest, WarningsAreRecordedOnceAndOnlyWhenOn) {
  add_warning("a");
  add_warning("a");
  options.warning = 0;
  add_warning("b");
  options.warning = 1;
  add_warning("c");
  // The second "a" is a duplicate and "b" came while warnings were off, which leaves "a" and "c".
  ASSERT_EQ(warning_list.size(), 2u);
  EXPECT_EQ(warning_list[0], "Warning: a\n");
  EXPECT_EQ(warning_list[1], "Warning: c\n");
  language = 2;
  add_warning("a");   // the Russian text differs, so it is a new warning
  EXPECT_EQ(warning_list.back(), cp866("Внимание: a\n"));
}

TEST_F(VocabTest, ScreenPausesEveryTwentyWarnings) {
  for (int i = 1; i <= 45; ++i) add_warning("w" + std::to_string(i));
  auto listing = [](int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "Warning: w" + std::to_string(i) + "\n";
    return s;
  };
  const std::string pause = "\nPress Enter to continue, q to quit\n\n";
  this_line = "x\n";
  line_pos = 2;
  line_number = 1;
  const std::string head = "dir/main.tx:1\nunknown command\nx\n^\n\n";

  // 45 warnings make blocks of 20, 20 and 5, so there are two pauses and the input holds one Enter
  // for each.
  Outcome all = run_child([] { compile_error("unknown command"); }, "\n\n");
  EXPECT_EQ(all.err, head + listing(1, 20) + pause + listing(21, 40) + pause + listing(41, 45));
  EXPECT_EQ(all.report, head + listing(1, 45) + "\n");

  // Quitting at the first pause cuts only the screen listing; the report file still gets all 45
  // warnings.
  Outcome quit = run_child([] { compile_error("unknown command"); }, "q");
  EXPECT_EQ(quit.err, head + listing(1, 20) + pause);
  EXPECT_EQ(quit.report, head + listing(1, 45) + "\n");

  // Writing to a file never pauses.
  Outcome plain = run_child([] { std::exit(show_warnings(2)); });
  EXPECT_EQ(plain.status, 45);
  EXPECT_EQ(plain.err, listing(1, 45));
}

TEST_F(VocabTest, InternalError) {
  line_number = 4;
  current_file_no = 3;
  Outcome o = run_child([] { internal_error("Scanner()"); }, "\n");
  EXPECT_EQ(o.status, 1);
  // rfind from position 0 can match only at the start, so this compares the beginning and leaves
  // the text after the prompt open.
  EXPECT_EQ(o.err.rfind("Internal Error at lib/b.txi:4 - Scanner()\n\nPress Enter\n", 0), 0u) << o.err;
  language = 2;
  Outcome r = run_child([] { internal_error("Scanner()"); }, "\n");
  EXPECT_EQ(r.err.rfind(cp866("Внутренняя Ошибка по lib/b.txi:4 - процедура Scanner()\n\nНажмите Enter\n"), 0), 0u);
}
