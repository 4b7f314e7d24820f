// File, directory and operating-system services called as the executor calls them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/alloc.h"
#include "core/exec_services.h"
#include "core/exec_state.h"
#include "runtime/fatal.h"
#include "core/object.h"
#include "runtime/file_io.h"
#include "runtime/file_table.h"
#include "runtime/os_services.h"
#include "runtime/seq_text.h"

namespace {

object S(const std::string& s) { return bytes_to_seq(s); }

std::string text(object x) { return seq_to_bytes(x); }

object pair(object a, object b) {
  SeqBlock* s = new_sequence(2);
  elems(s)[1] = a;
  elems(s)[2] = b;
  return make_sequence_ref(s);
}

class FileServices : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_init();
    // Earlier tests may leave an executor behind; errors here take the simple report.
    executing = false;
    file_table_init();
    char tmpl[] = "/tmp/tx-files-XXXXXX";
    dir = mkdtemp(tmpl);
    path = dir + "/data.txt";
  }
  void TearDown() override {
    for (int i = kFirstUserFile; i < kMaxFiles; ++i) svc_close(i);
    std::string cmd = "rm -rf " + dir;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  void write(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }
  std::string dir, path;
};

TEST_F(FileServices, OpenModesAndRefusal) {
  write(path, "x");
  struct Case { const char* mode; int bits; };
  for (Case c : {Case{"r", FM_READ}, {"rb", FM_READ}, {"w", FM_WRITE}, {"wb", FM_WRITE},
                 {"a", FM_WRITE | FM_APPEND}, {"ab", FM_WRITE | FM_APPEND},
                 {"u", FM_READ | FM_WRITE}, {"ub", FM_READ | FM_WRITE}}) {
    object fn = svc_open(S(path), S(c.mode));
    ASSERT_EQ(fn, 3) << c.mode;
    EXPECT_EQ(file_table[3].mode, c.bits) << c.mode;
    svc_close(fn);
  }
  EXPECT_EQ(svc_open(S(dir + "/missing/x"), S("r")), -1);
  EXPECT_EQ(file_table[3].mode, 0);
}

TEST_F(FileServices, OpenErrors) {
  struct Case { const char* mode; const char* message; };
  for (Case c : {Case{"R", "invalid open mode"}, {"rb+", "invalid open mode"},
                 {"rw", "invalid open mode"}}) {
    EXPECT_EXIT(svc_open(S(path), S(c.mode)), ::testing::ExitedWithCode(1), c.message);
  }
  EXPECT_EXIT(svc_open(S(path), 1), ::testing::ExitedWithCode(1), "open mode must be a sequence");
  EXPECT_EXIT(svc_open(7, S("r")), ::testing::ExitedWithCode(1),
              "device or file name must be a sequence");
  EXPECT_EXIT(svc_open(S(std::string(255, 'a')), S("r")), ::testing::ExitedWithCode(1),
              "file name for open\\(\\) is too long");
}

TEST_F(FileServices, TooManyOpenFiles) {
  write(path, "x");
  for (int i = kFirstUserFile; i < kMaxFiles; ++i) ASSERT_EQ(svc_open(S(path), S("r")), i);
  EXPECT_EXIT(svc_open(S(path), S("r")), ::testing::ExitedWithCode(1),
              "can't open -- too many open files");
}

TEST_F(FileServices, GetsReturnsLongAndUnterminatedLines) {
  std::string longline(5000, 'q');
  write(path, longline + "\nlast");
  object fn = svc_open(S(path), S("r"));
  EXPECT_EQ(text(svc_gets(fn)), longline + "\n");
  EXPECT_EQ(text(svc_gets(fn)), "last");
  EXPECT_EQ(svc_gets(fn), -1);
  EXPECT_EQ(svc_getc(fn), -1);
}

TEST_F(FileServices, GetcReadsBytesIncludingZero) {
  write(path, std::string("a\0\xff", 3));
  object fn = svc_open(S(path), S("rb"));
  EXPECT_EQ(svc_getc(fn), 'a');
  EXPECT_EQ(svc_getc(fn), 0);
  EXPECT_EQ(svc_getc(fn), 255);
  EXPECT_EQ(svc_getc(fn), -1);
}

TEST_F(FileServices, FileNumberAndModeChecks) {
  EXPECT_EXIT(svc_gets(1), ::testing::ExitedWithCode(1), "wrong file mode for attempted operation");
  EXPECT_EXIT(svc_close(40), ::testing::ExitedWithCode(1), "bad file number \\(40\\)");
  EXPECT_EXIT(svc_getc(S("x")), ::testing::ExitedWithCode(1), "file number must be an atom");
  EXPECT_EXIT(svc_getc(5), ::testing::ExitedWithCode(1), "file number 5 is not open");
  svc_close(7);   // closing a closed entry does nothing
}

TEST_F(FileServices, WhereSeekAndLocks) {
  write(path, "0123456789");
  object fn = svc_open(S(path), S("u"));
  EXPECT_EQ(file_seek(pair(fn, 4)), 0);
  EXPECT_EQ(file_where(fn), 4);
  EXPECT_EQ(svc_getc(fn), '4');
  EXPECT_EQ(file_seek(pair(fn, -1)), 0);
  EXPECT_EQ(file_where(fn), 10);
  SeqBlock* args = new_sequence(3);
  elems(args)[1] = fn;
  elems(args)[2] = 0;
  elems(args)[3] = make_sequence_ref(new_sequence(0));
  EXPECT_EQ(file_lock(make_sequence_ref(args)), 1);
  EXPECT_EQ(file_unlock(pair(fn, make_sequence_ref(new_sequence(0)))), 1);
  elems(args)[3] = pair(5, 2);   // last before first locks nothing
  EXPECT_EQ(file_lock(make_sequence_ref(args)), 0);
  elems(args)[3] = S("abc");
  EXPECT_EXIT(file_lock(make_sequence_ref(args)), ::testing::ExitedWithCode(1),
              "3rd argument to lock_file must be a sequence of length 0 or 2");
  EXPECT_EXIT(file_where(9), ::testing::ExitedWithCode(1), "file must be open for where\\(\\)");
}

TEST_F(FileServices, DirectoryListing) {
  write(dir + "/b.tx", "12345");
  write(dir + "/a.txt", "");
  mkdir((dir + "/sub").c_str(), 0755);
  object all = dir_listing(S(dir + "/"));   // a trailing slash lists the directory itself
  ASSERT_TRUE(IS_SEQ(all));
  std::string names;
  for (int i = 1; i <= SEQ_PTR(all)->length; ++i)
    names += text(elems(SEQ_PTR(elems(SEQ_PTR(all))[i]))[1]) + " ";
  EXPECT_EQ(names, ". .. a.txt b.tx sub ");
  object one = dir_listing(S(dir + "/*.tx"));
  ASSERT_EQ(SEQ_PTR(one)->length, 1);
  SeqBlock* e = SEQ_PTR(elems(SEQ_PTR(one))[1]);
  EXPECT_EQ(text(elems(e)[1]), "b.tx");
  EXPECT_EQ(text(elems(e)[2]), "");
  EXPECT_EQ(elems(e)[3], 5);
  EXPECT_GE(elems(e)[4], 1980);
  object sub = dir_listing(S(dir + "/sub"));
  EXPECT_EQ(text(elems(SEQ_PTR(elems(SEQ_PTR(sub))[1]))[2]), "d");
  EXPECT_EQ(dir_listing(S(dir + "/nothing/here")), -1);
}

TEST_F(FileServices, ProgramsEnvironmentAndDirectories) {
  // A quoted word with a blank inside reaches the program as one argument.
  object r = svc_system_exec(S("sh -c \"exit 7\""), 2);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(svc_system_exec(S(std::string(1040, 'x')), 2), -1);
  setenv("TX_TEST_VALUE", "abc", 1);
  EXPECT_EQ(text(svc_getenv(S("TX_TEST_VALUE"))), "abc");
  EXPECT_EQ(svc_getenv(S("TX_TEST_SURELY_UNSET")), -1);
  EXPECT_EXIT(svc_getenv(3), ::testing::ExitedWithCode(1), "argument to getenv must be a sequence");
  std::string here = text(current_dir());
  EXPECT_EQ(change_dir(S(dir)), 1);
  EXPECT_EQ(change_dir(S(dir + "/none")), 0);
  EXPECT_EQ(change_dir(S(here)), 1);
  object d = svc_date();
  ASSERT_EQ(SEQ_PTR(d)->length, 8);
  EXPECT_GE(elems(SEQ_PTR(d))[1], 120);
}

TEST(BreakKey, CountWhileDisallowed) {
  alloc_init();
  install_break_handler();
  allow_break(0);
  for (int i = 0; i < 3; ++i) raise(SIGINT);
  EXPECT_EQ(break_count(), 3);
  EXPECT_EQ(break_count(), 0);
  allow_break(1);
}

}  // namespace
