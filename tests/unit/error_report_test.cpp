/*
 * Checks the run-time error reports, in the error file and on the screen, against a small program
 * image built by hand. build_image fills the symbol, line and file tables once for the suite. A
 * typical test then works in a child process: it lays out frames with call_stack, points
 * exec_state.tpc at an instruction, sets executing and calls run_fatal. run sends the child's
 * standard error to a file in a scratch folder, and file reads the results back in the parent.
 * Changes made in a child don't reach the parent's image, so later runs start from the same state.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "value_fixture.h"
#include "core/alloc.h"
#include "core/exec_state.h"
#include "core/object.h"
#include "lexer/tokens.h"
#include "runtime/error_report.h"
#include "runtime/fatal.h"
#include "runtime/file_table.h"

namespace {

constexpr auto Seq = valtest::S;
using valtest::Range;

// Copies a C string with its terminating zero into allocated memory and returns its offset, the
// form in which the image's records hold names; at turns such an offset into an address.
uint32_t text(const char* t) {
  uint32_t p = alloc(uint32_t(std::strlen(t) + 1));
  std::strcpy(at<char>(p), t);
  return p;
}

// A program image as the hand-off leaves it, for prog.tx (lines 1..24) and inc.tx:
//   10 procedure show(x)  -- private y; fails at line 12
//   14 procedure mid(a)   -- calls show at line 16
//   17 function outer()   -- calls mid at line 18
//   20 outer()            -- top level
//   22 procedure deep(v)  -- calls itself at line 22
// Globals: total (prog.tx), k (a top-level loop variable of inc.tx), and a constant.
enum Sym { TOP = 1, SHOW, X, Y, MID, A, OUTER, TOTAL, K, CONST, DEEP, V, NSYM = V };

void routine(int i, const char* name, int32_t token, int32_t firstline,
             std::vector<int32_t> lines) {
  SymRec* r = sym_at(i);
  r->mode = M_NORMAL;
  r->scope = SC_GLOBAL;
  r->token = token;
  r->name = text(name);
  r->file_no = 1;
  // Eleven words: the first holds the count 10, and r->code points just past it at the ten code
  // words. Their contents are left unset, as the tests use only positions in the code.
  uint32_t block = alloc(4 * 11);
  store32(block, 10);
  r->code = block + 4;
  // Marks the end of the table; lines is passed by value, so the caller's vector keeps its length.
  lines.push_back(-2);
  r->linetab = alloc(uint32_t(4 * lines.size()));
  std::memcpy(at(r->linetab), lines.data(), 4 * lines.size());
  r->firstline = firstline;
  r->active_task = 0;   // the activations shown belong to the current task
}

void variable(int i, const char* name, uint8_t scope, int file, object value) {
  SymRec* v = sym_at(i);
  v->mode = M_NORMAL;
  v->scope = scope;
  v->token = tok::VARIABLE;
  v->name = text(name);
  v->file_no = uint8_t(file);
  v->obj = value;
}

void build_image() {
  alloc_init();
  file_table_init();
  // Symbols are numbered from 1, so one extra record is needed for the unused number 0. The
  // clearing below also leaves a zero link in the last symbol.
  sym_block = alloc(kSymRecSize * (NSYM + 1));
  std::memset(at(sym_block), 0, kSymRecSize * (NSYM + 1));
  sym_count = NSYM;
  std::vector<int32_t> top(20, -1);
  top[19] = 0;
  routine(TOP, "_toplevel_", TOK_PROC, 1, top);
  routine(SHOW, "show", TOK_PROC, 10, {-1, 0, 4});
  routine(MID, "mid", TOK_PROC, 14, {-1, 0, 3});
  routine(OUTER, "outer", TOK_FUNC, 17, {-1, 0});
  routine(DEEP, "deep", TOK_PROC, 22, {0});
  variable(X, "x", 3, 1, 5);
  // A private without a value, which the report shows as <no value>.
  variable(Y, "y", 3, 1, NOVALUE);
  variable(A, "a", 3, 1, Seq({1, 2}));
  variable(TOTAL, "total", 6, 1, 1);
  variable(K, "k", 4, 2, 3);
  variable(CONST, "limit", 6, 1, 99);
  // Replaces the mode set by variable. As a constant, limit doesn't appear among the globals in
  // the expected report.
  sym_at(CONST)->mode = M_CONSTANT;
  // Long enough that the type check message has to cut it off with dots.
  variable(V, "v", 3, 1, Range(1000, 30));
  // Chains the symbols in the order of the enum, which places the privates of each routine
  // directly after it: show, then x and y, then mid.
  for (int i = 1; i < NSYM; i++) sym_at(i)->next = sym_block + kSymRecSize * uint32_t(i + 1);
  toplevel_routine = sym_at(TOP);

  line_count = 30;
  // Eight bytes per entry, with entry 0 unused because lines are counted from 1.
  line_block = alloc(8 * 31);
  for (int n = 1; n <= 30; n++) {
    LineEntry* e = line_entry(n);
    e->text = text(("line " + std::to_string(n) + " text").c_str());
    e->line = uint16_t(n <= 24 ? n : n - 24);
    e->file_no = n <= 24 ? 1 : 2;
    e->options = LINE_TRACE;
  }
  file_names = {"", "prog.tx", "inc.tx"};
  warning_texts.clear();
}

// Return address whose call instruction ends at word offset `off` of routine i.
uint32_t ret_at(int i, int off) { return sym_at(i)->code + 4u * uint32_t(off + 1); }

// Call stack with the top level at the bottom and the given pairs above it.
void call_stack(std::vector<std::pair<uint32_t, int>> pairs) {
  CallStack& cs = exec_state.stack;
  // Each frame is two words, a return address and the offset of the routine's symbol. The size
  // covers the bottom frame, the given pairs and six spare words.
  cs.bottom = alloc(4 * uint32_t(2 * pairs.size() + 8));
  // The top level was called by nobody, so its return address is 0.
  store32(cs.bottom, 0);
  store32(cs.bottom + 4, off_of(sym_at(TOP)));
  // top points just past the last frame and moves up eight bytes for each pair.
  cs.top = cs.bottom + 8;
  for (auto& p : pairs) {
    store32(cs.top, p.first);
    store32(cs.top + 4, off_of(sym_at(p.second)));
    cs.top += 8;
  }
}

// A missing file gives an empty string, so a comparison with "" also holds when the file was never
// created.
std::string slurp(const std::string& path) {
  std::string r;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) r.push_back(char(c));
    std::fclose(f);
  }
  return r;
}

class ErrorReport : public ::testing::Test {
 protected:
  // The image is built in the parent before the tests run, and the tests change it only inside
  // their children.
  static void SetUpTestSuite() { build_image(); }
  void SetUp() override {
    char d[] = "/tmp/tx-report-XXXXXX";
    ASSERT_TRUE(mkdtemp(d));
    dir_ = d;
  }
  // Runs `body` in a child whose current directory is the scratch folder and whose
  // standard error goes to the file "stderr"; expects exit status 1.
  template <class F>
  void run(F body, int status = 1) {
    std::string dir = dir_;
    // The pattern is empty because the child's standard error goes to a file. A body that returns
    // without ending the process fails the check.
    EXPECT_EXIT(
        {
          if (chdir(dir.c_str()) != 0) std::exit(9);
          std::freopen("stderr", "w", stderr);
          stderr_is_console = false;
          body();
        },
        ::testing::ExitedWithCode(status), "");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string file(const char* name) { return slurp(dir_ + "/" + name); }
  std::string dir_;
};

TEST_F(ErrorReport, FailureThreeRoutinesDeep) {
  run([] {
    call_stack({{ret_at(TOP, 5), OUTER}, {ret_at(OUTER, 5), MID}, {ret_at(MID, 5), SHOW}});
    exec_state.tpc = sym_at(SHOW)->code + 4 * 5;
    any_line_traced = true;
    // The ring holds indexes into the line table and trace_ring_next is the slot to fill next, so
    // 11 is printed before 12.
    trace_ring[0] = 11;
    trace_ring[1] = 12;
    trace_ring_next = 2;
    warning_texts = {"Warning: w1\n"};
    executing = true;
    run_fatal("attempt to divide by %d", 0);
  });
  EXPECT_EQ(file("tx.err"),
            "prog.tx:12 in procedure show() \n"
            "attempt to divide by 0 \n"
            "    x = 5\n"
            "    y = <no value>\n"
            "\n"
            "... called from prog.tx:16 in procedure mid()  \n"
            "    a = {1,2}\n"
            "\n"
            "... called from prog.tx:18 in function outer()  \n"
            "\n"
            "... called from prog.tx:20 \n"
            "\n"
            "\n"
            "Global & Local Variables\n"
            "\n"
            " prog.tx:\n"
            "    total = 1\n"
            "\n"
            " inc.tx:\n"
            "    k = 3\n"
            "\n"
            "\n"
            "Traced lines leading up to the failure:\n"
            "\n"
            "prog.tx:11\tline 11 text\n"
            "prog.tx:12\tline 12 text\n"
            "\n"
            "\n"
            "Warning: w1\n");
  // The screen gets the same chain of calls but no variables and no traced lines; it points to
  // tx.err for those.
  EXPECT_EQ(file("stderr"),
            "\n"
            "prog.tx:12 in procedure show() \n"
            "attempt to divide by 0 \n"
            "\n... called from prog.tx:16 in procedure mid()  \n"
            "\n... called from prog.tx:18 in function outer()  \n"
            "\n... called from prog.tx:20 \n"
            "\n--> See tx.err \n"
            "\nWarning: w1\n");
}

TEST_F(ErrorReport, HundredCallerFramesAreShownAndTheRestCounted) {
  run([] {
    std::vector<std::pair<uint32_t, int>> pairs{{ret_at(TOP, 5), DEEP}};
    // With the first frame this makes 151 activations of deep. The newest is the point of failure,
    // so its callers are 150 of deep and the top level: 100 are shown and 51 skipped.
    for (int i = 0; i < 150; i++) pairs.push_back({ret_at(DEEP, 0), DEEP});
    call_stack(pairs);
    // A short value in place of the long sequence, so that each frame's text can be matched
    // exactly.
    sym_at(V)->obj = 7;
    exec_state.tpc = sym_at(DEEP)->code;
    executing = true;
    run_fatal("stack overflow");
  });
  std::string report = file("tx.err");
  size_t calls = 0;
  for (size_t p = 0; (p = report.find("\n... called from prog.tx:22 in procedure deep()  \n    v = 7\n", p)) != std::string::npos; p++) calls++;
  EXPECT_EQ(calls, 100u);
  // The top level is the outermost caller, so it is among the skipped levels.
  EXPECT_EQ(report.find("called from prog.tx:20"), std::string::npos);
  EXPECT_NE(report.find("    v = 7\n\n... (skipping 51 levels)\n\n\n\nGlobal & Local Variables\n"),
            std::string::npos);
}

TEST_F(ErrorReport, TypeCheckFailureShowsTheValueOnOneLine) {
  for (bool sequence_result : {false, true}) {
    run([&] {
      call_stack({{ret_at(TOP, 5), DEEP}});
      exec_state.tpc = sym_at(DEEP)->code;
      executing = true;
      // Takes effect only in this child, so the prefix can't leak into another run.
      if (sequence_result) use_sequence_type_check_prefix();
      run_type_check_failure(sym_at(V));
    });
    std::string first = std::string("prog.tx:22 in procedure deep() \ntype_check failure") +
                        (sequence_result ? " (type returned a sequence!)" : "") +
                        ", v is {1000,1001,1002,1003,1004,1005,1006,1007,1008,... \n";
    EXPECT_EQ(file("tx.err").substr(0, first.size()), first);
    // The screen report begins with an extra newline, hence one more character.
    EXPECT_EQ(file("stderr").substr(0, first.size() + 1), "\n" + first);
  }
}

TEST_F(ErrorReport, LongMessagesAreCutInTheTracebackOnly) {
  std::string msg(150, 'm');
  run([&] {
    call_stack({});
    exec_state.tpc = sym_at(TOP)->code;
    executing = true;
    run_fatal("%s", msg.c_str());
  });
  // 117 is 11 characters for the position, 99 of the 150 m's and 7 for what follows.
  EXPECT_EQ(file("tx.err").substr(0, 117), "prog.tx:20\n" + msg.substr(0, 99) + " \n\n\nGlo");
  run([&] {
    executing = false;
    run_fatal("%s", msg.c_str());
  });
  // With executing off there is no traceback, and the message appears in full.
  EXPECT_EQ(file("tx.err"), "Fatal run-time error:\n" + msg + "\n");
  EXPECT_EQ(file("stderr"), "\nFatal run-time error:\n" + msg + "\n\n");
}

TEST_F(ErrorReport, SimpleReportShowsTheLastTraceFileLine) {
  run([] {
    executing = false;
    set_last_trace_file_line("prog.tx:3\tx = 1");
    run_fatal("boom");
  });
  EXPECT_EQ(file("tx.err"), "Fatal run-time error:\nboom\nprog.tx:3\tx = 1\n");
  EXPECT_EQ(file("stderr"), "\nFatal run-time error:\nboom\n\nprog.tx:3\tx = 1\n");
}

TEST_F(ErrorReport, CrashMessageReplacesTheScreenReport) {
  run([] {
    call_stack({});
    exec_state.tpc = sym_at(TOP)->code;
    executing = true;
    // The message takes the place of everything on the screen, while the error file still gets the
    // full report.
    set_crash_message(new_string("Sorry, something went wrong.\n"));
    run_fatal("boom");
  });
  EXPECT_EQ(file("stderr"), "Sorry, something went wrong.\n");
  EXPECT_EQ(file("tx.err").substr(0, 17), "prog.tx:20\nboom \n");
  run([] {
    executing = false;
    set_crash_message(new_string("Sorry.\n"));
    set_crash_message(Seq({}));   // cleared again
    run_fatal("boom");
  });
  EXPECT_EQ(file("stderr"), "\nFatal run-time error:\nboom\n\n");
}

TEST_F(ErrorReport, ErrorFileNameAndItsFailures) {
  run([] {
    call_stack({});
    exec_state.tpc = sym_at(TOP)->code;
    executing = true;
    set_error_file_name(new_string("my.err"));
    run_fatal("boom");
  });
  EXPECT_EQ(file("tx.err"), "");
  EXPECT_EQ(file("my.err").substr(0, 17), "prog.tx:20\nboom \n");
  EXPECT_EQ(file("stderr").substr(file("stderr").size() - 17), "\n--> See my.err \n");

  run([] {
    call_stack({});
    exec_state.tpc = sym_at(TOP)->code;
    executing = true;
    set_error_file_name(new_string("no/such/dir/x.err"));
    // Marks slots 3 to 17 as in use, which gives the 15 in the expected hint about open files.
    for (int i = 3; i < 18; i++) file_table[i].mode = FM_READ;
    run_fatal("boom");
  });
  EXPECT_EQ(file("stderr"), "\nprog.tx:20\nboom \n"
                            "Can't create error message file: no/such/dir/x.err\n"
                            "Too many open files? (15)\n");

  run([] {
    call_stack({});
    exec_state.tpc = 4;   // no routine holds this position
    executing = true;
    run_fatal("boom");
  });
  EXPECT_EQ(file("stderr"), "\nRuntime error (Traceback unavailable)");
}

TEST_F(ErrorReport, TwoTasksGiveTwoSections) {
  run([] {
    static ExecState second;   // the other task's state, swapped in whole as a switch does
    call_stack({{ret_at(TOP, 5), DEEP}});
    // Copied before the next call_stack, which allocates a separate block, so this copy keeps its
    // own frames.
    second = exec_state;
    second.tpc = sym_at(DEEP)->code;
    call_stack({{ret_at(TOP, 5), OUTER}, {ret_at(OUTER, 5), MID}});
    exec_state.tpc = sym_at(MID)->code + 4 * 5;
    sym_at(V)->obj = 7;
    // Static, so the lambdas below can use it without a capture.
    static int task = 1;
    report_tasks.count = [] { return 2; };
    report_tasks.identity = [](double* id, const char** name) {
      *id = task;
      *name = task == 1 ? "initial task" : "deep";
    };
    // Moves to the other task by swapping in its whole state. The second call returns false, which
    // ends the list of sections.
    report_tasks.next = [] {
      if (task == 2) return false;
      task = 2;
      exec_state = second;
      return true;
    };
    executing = true;
    run_fatal("boom");
  });
  // Both headings are 74 characters wide: 22 dashes, 24 of title and 28 dashes for task 1, and 22,
  // 16 and 36 for task 2.
  std::string dashes22(22, '-');
  std::string expected =
            dashes22 + " TASK ID 1 initial task " + std::string(28, '-') + "\n" +
                "prog.tx:16 in procedure mid() \nboom \n    a = {1,2}\n"
                "\n... called from prog.tx:18 in function outer()  \n"
                "\n... called from prog.tx:20 \n"
                "\n" + dashes22 + " TASK ID 2 deep " + std::string(36, '-') + "\n" +
                "prog.tx:22 in procedure deep()  \n    v = 7\n"
                "\n... called from prog.tx:20 \n"
                "\n\nGlobal & Local Variables\n";
  EXPECT_EQ(file("tx.err").substr(0, expected.size()), expected);
  // Only the first section is shown on the screen.
  EXPECT_EQ(file("stderr").find("TASK ID 2"), std::string::npos);
}

TEST_F(ErrorReport, ExitPausesAfterEveryTwentiethWarning) {
  // 45 warnings bring pauses after the 20th and the 40th, so the first input has two Enters; the
  // second quits at the first pause.
  for (const char* answer : {"\n\n", "q\n"}) {
    std::string in = dir_ + "/stdin";
    FILE* f = std::fopen(in.c_str(), "w");
    std::fputs(answer, f);
    std::fclose(f);
    run(
        [&] {
          std::freopen(in.c_str(), "r", stdin);
          for (int i = 1; i <= 45; i++) warning_texts.push_back("w\n");
          // An ordinary exit with status 0 also lists the warnings, so run is told to expect 0
          // here.
          run_exit(0);
        },
        0);
    std::string w20;
    for (int i = 0; i < 20; i++) w20 += "w\n";
    const std::string pause = "\nPress Enter to continue, q to quit\n";
    if (answer[0] == 'q')
      EXPECT_EQ(file("stderr"), "\n" + w20 + pause);
    else
      EXPECT_EQ(file("stderr"), "\n" + w20 + pause + w20 + pause + "w\nw\nw\nw\nw\n");
  }
}

TEST(MathErrors, KindsNameTheFailure) {
  // Indexed by kind. Kinds 5 and 6 share one text, and both 0 and 7 give "internal".
  const char* names[] = {"internal", "domain", "singularity", "overflow",
                         "underflow", "loss of significance", "loss of significance", "internal"};
  for (int k = 0; k < 8; k++) EXPECT_STREQ(math_error_kind(k), names[k]);
}

}  // namespace
