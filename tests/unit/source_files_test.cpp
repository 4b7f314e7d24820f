// Source files: line reading, text decoding, include statements, the search order, files read
// once, nesting and file-count limits, options around included files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lexer_fixture.h"
#include "core/alloc.h"
#include "lexer/keylist.h"
#include "lexer/options.h"
#include "lexer/scanner.h"
#include "lexer/source_files.h"
#include "lexer/source_lines.h"
#include "lexer/symtab.h"
#include "support/diagnostics.h"
#include "support/messages.h"

namespace {

// Adds a small driver to the lexer fixture. TSLINC is cleared before and after each test so that
// neither the caller's environment nor an earlier test changes the search path, and install_dir is
// relative, which puts the library directory at inst/include.
class SourceFilesTest : public LexerTest {
 protected:
  void SetUp() override {
    unsetenv("TSLINC");
    LexerTest::SetUp();
    install_dir = "inst";
    warning_list.clear();
  }
  void TearDown() override {
    LexerTest::TearDown();
    unsetenv("TSLINC");
  }

  // Compiles as the program level does as far as files are concerned; returns the names read,
  // and calls on_name for each.
  template <typename F>
  std::vector<std::string> run(const std::string& main_text, F on_name) {
    start(main_text);
    std::vector<std::string> names;
    for (;;) {
      Token t = Scanner();
      // include_scan only notes the name and namespace. The file itself is entered later, which is
      // why variables on the rest of the line are still returned first.
      if (t.code == tok::INCLUDE) {
        include_scan();
      } else if (t.code == tok::END_OF_FILE) {
        // A false result means that no including file is left, so the main file has ended.
        // Otherwise the rest of the including line is already used up and the next line must be
        // read before scanning goes on.
        if (!include_pop()) break;
        read_line();
      } else if (t.code == tok::VARIABLE) {
        names.push_back(symtab[t.value].name);
        // Called while the scanner is still in the file that holds the name, so callbacks can look
        // at the current file, line and options.
        on_name(names.back());
      }
    }
    return names;
  }
  std::vector<std::string> run(const std::string& main_text) {
    return run(main_text, [](const std::string&) {});
  }
};

using Names = std::vector<std::string>;

TEST_F(SourceFilesTest, ReadLineCountsAndEndsWithCtrlZ) {
  start("a\r\nb");
  EXPECT_EQ(this_line, "a\n");   // read as text: the CR before the LF is dropped
  EXPECT_EQ(line_number, 1);
  read_line();
  EXPECT_EQ(this_line, "b\n");   // a last line without LF gets one
  read_line();
  // The end of the file appears as a line of its own, holding Ctrl-Z, and it is counted: two text
  // lines give 3.
  EXPECT_EQ(this_line, "\x1a\n");
  EXPECT_EQ(line_number, 3);
  EXPECT_EQ(gline_number, 3);
  EXPECT_EQ(line_pos, 1);
  EXPECT_EQ(source_line_count(), 3);
}

TEST_F(SourceFilesTest, DecodesUtf8ToCodePage866) {
  const std::string esli_866 = "\xA5\xE1\xAB\xA8";          // "если"
  const std::string esli_utf8 = "\xD0\xB5\xD1\x81\xD0\xBB\xD0\xB8";
  // Text without a mark is converted only if the whole of it is valid UTF-8; otherwise it passes
  // through unchanged. A mark forces conversion, with stray bytes kept. Characters that code page
  // 866 lacks become '?'.
  struct Case {
    std::string in, out;
    int32_t lost_line;   // first line with a character that became '?'
  } cases[] = {
      {"x = 1\n", "x = 1\n", 0},
      {esli_utf8 + " x\n", esli_866 + " x\n", 0},
      {"\xEF\xBB\xBF" + esli_utf8, esli_866, 0},                   // the mark itself is dropped
      {"\xEF\xBB\xBFx\n", "x\n", 0},
      {esli_866 + "\n", esli_866 + "\n", 0},                        // not UTF-8: byte for byte
      {esli_866 + "\n\xE2\x82\xAC", esli_866 + "\n\xE2\x82\xAC", 0},  // one stray byte decides
      {"a\n" + esli_utf8 + " \xE2\x82\xAC\n\xF0\x9F\x98\x80\n", "a\n" + esli_866 + " ?\n?\n", 2},
      {"\xEF\xBB\xBF\xD0\xB5\xE2\x82\xAC", "\xA5?", 1},             // marked: the same
      {"\xEF\xBB\xBF\xD0\xB5\xFF", "\xA5\xFF", 0},                  // marked, a stray byte kept
      {"\xE2\x94\x82\xC2\xB0", "\xB3\xF8", 0},                     // box line and degree sign
      {"\xC0\xAF\n", "\xC0\xAF\n", 0},                              // overlong: not UTF-8
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that the function stores 0 itself when nothing is lost.
    int32_t lost = -1;
    EXPECT_EQ(source_decode(c.in, &lost), c.out) << c.in;
    EXPECT_EQ(lost, c.lost_line) << c.in;
  }

  write("u.tx", esli_utf8 + "\n");
  std::FILE* f = source_open("u.tx");
  std::string line;
  ASSERT_TRUE(source_gets(f, line));
  EXPECT_EQ(line, esli_866 + "\n");
  // The converted text has one line, so the second read reports the end.
  EXPECT_FALSE(source_gets(f, line));
  source_close(f);
}

TEST_F(SourceFilesTest, IncludeStatementForms) {
  struct Case {
    std::string rest;   // the line after the keyword
    std::string name;
    // Backslashes in the expected names have become slashes. A quoted name needs them doubled, as
    // in a string, while an unquoted one takes them singly.
    std::string space;  // namespace declared, "" for none
  } cases[] = {
      {" x.tx\n", "x.tx", ""},
      {"\tx.tx -- comment\n", "x.tx", ""},
      {" \"with blank.tx\"\n", "with blank.tx", ""},
      {" \"d\\\\x.tx\" as L\n", "d/x.tx", "L"},
      {" d\\x.tx as\tL2\n", "d/x.tx", "L2"},
      {" x.tx \xAA\xA0\xAA \xA8\xAC\xEF\n", "x.tx", "\xA8\xAC\xEF"},   // как имя
      {" x.tx a\xA0 M\n", "x.tx", "M"},                                // mixed forms pass
      {" x.tx as length\n", "x.tx", "length"},                         // a built-in name
  };
  for (const Case& c : cases) {
    // Each row gets a fresh fixture, so namespaces and include state of the previous row cannot
    // affect it.
    TearDown();
    SetUp();
    // The text starts after the keyword because include_scan is called directly, at the point
    // where the scanner has already consumed it.
    start(c.rest);
    include_scan();
    EXPECT_TRUE(start_include);
    EXPECT_EQ(new_include_name, c.name) << c.rest;
    if (c.space.empty()) {
      EXPECT_EQ(new_include_space, 0) << c.rest;
    } else {
      ASSERT_NE(new_include_space, 0) << c.rest;
      const SymEntry& e = symtab[new_include_space];
      EXPECT_EQ(e.name, c.space);
      EXPECT_EQ(e.token, tok::NAMESPACE);
      EXPECT_EQ(e.scope, SC_LOCAL);
      // Looking the name up again must give the new namespace symbol, even when the name is that
      // of a built-in such as length.
      EXPECT_EQ(keyfind(c.space, -1).sym, new_include_space);
    }
  }
}

TEST_F(SourceFilesTest, IncludeStatementErrors) {
  struct Case {
    std::string rest;
    const char* message;
  } cases[] = {
      {" \"abc\n", "missing closing quote on file name"},
      {"   \n", "file name is missing"},
      {" \"\"\n", "file name is missing"},
      {" x.tx ax L\n", "improper syntax for include-as"},
      {" x.tx asL\n", "improper syntax for include-as"},
      {" x.tx a\n", "improper syntax for include-as"},
      {" x.tx as 1L\n", "missing namespace qualifier"},
      {" x.tx as\n", "improper syntax for include-as"},
      {" x.tx as \n", "missing namespace qualifier"},
      {" x.tx as if\n", "a new namespace identifier is expected here"},
      {" \"a\\d.tx\"\n", "unknown escape character"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    start(c.rest);
    EXPECT_EXIT(include_scan(), ::testing::ExitedWithCode(1),
                std::string("main.tx:1\n") + c.message)
        << c.rest;
  }
  // A namespace name already declared in this file.
  TearDown();
  SetUp();
  start(" x.tx as L\n");
  int32_t s = keyfind("L", -1).sym;
  // Marks L by hand as a local of file 1, the state a declaration would leave, so that the
  // include-as clause collides with it.
  symtab[s].scope = SC_LOCAL;
  symtab[s].file_no = 1;
  EXPECT_EXIT(include_scan(), ::testing::ExitedWithCode(1), "attempt to redefine L");
}

TEST_F(SourceFilesTest, SearchOrder) {
  start("\n");
  // The main file is number 1, so this becomes file 2. Making it current lets the search begin in
  // sub/, the directory of the including file.
  file_name.push_back("sub/inc.tx");
  current_file_no = 2;
  // The list has blanks around entries, an empty entry and both kinds of trailing slash; the paths
  // found must still come out as t1/x.tx and t2/x.tx.
  setenv("TSLINC", " t1/ :: t2\\ ", 1);
  auto found = [&]() {
    // path_open replaces the name with the path it found, so the plain name is set again for each
    // search.
    new_include_name = "x.tx";
    std::FILE* f = path_open();
    source_close(f);
    return new_include_name;
  };
  // Each new file is found before the ones made earlier.
  write("inst/include/x.tx", "");
  EXPECT_EQ(found(), "inst/include/x.tx");
  write("t2/x.tx", "");
  EXPECT_EQ(found(), "t2/x.tx");
  write("t1/x.tx", "");
  EXPECT_EQ(found(), "t1/x.tx");
  write("x.tx", "");
  EXPECT_EQ(found(), "./x.tx");
  write("sub/x.tx", "");
  EXPECT_EQ(found(), "sub/x.tx");
  // The search must pass over sub/y.tx, although its place comes first, and go on to ./y.tx.
  mkdir("sub/y.tx", 0755);   // a directory is not a source file
  write("y.tx", "");
  new_include_name = "y.tx";
  source_close(path_open());
  EXPECT_EQ(new_include_name, "./y.tx");
}

TEST_F(SourceFilesTest, SearchFailures) {
  start("\n");
  // An absolute name is not searched for, so the message lists no directories.
  new_include_name = "/nonexistent/x.tx";
  EXPECT_EXIT(path_open(), ::testing::ExitedWithCode(1), "can't open /nonexistent/x.tx");
  new_include_name = "nope.tx";
  EXPECT_EXIT(path_open(), ::testing::ExitedWithCode(1),
              "main.tx:1\ncan't find nope.tx in .\nor in inst/include\n");
  // The value of TSLINC is shown as it was written, between the current and the library directory.
  setenv("TSLINC", "a:b", 1);
  EXPECT_EXIT(path_open(), ::testing::ExitedWithCode(1),
              "main.tx:1\ncan't find nope.tx in .\nor in a:b\nor in inst/include\n");
}

TEST_F(SourceFilesTest, EachFileIsReadOnce) {
  write("a.tx", "a1\n");
  // The link has another name but leads to the same file, so including it must not read a1 again.
  symlink("a.tx", "link.tx");
  write("d1/u.tx", "u1\n");
  write("d2/u.tx", "u2\n");
  Names names = run(
      "include a.tx\nm1\ninclude a.tx as A\ninclude ./link.tx\ninclude main.tx\n"
      "include d1/u.tx include d2/u.tx\ninclude d1/u.tx\ninclude d2/u.tx as U m2\n");
  // Repeated includes of a.tx, the link and main.tx add nothing. On the line with two includes
  // only d2/u.tx is read, giving u2; d1/u.tx follows on its own line with u1.
  EXPECT_EQ(names, (Names{"a1", "m1", "u2", "u1", "m2"}));
  // Entry 0 is not a file, so five entries mean the main file and three included ones.
  ASSERT_EQ(file_name.size(), 5u);
  EXPECT_EQ(file_name[2], "./a.tx");
  EXPECT_EQ(file_name[3], "./d2/u.tx");   // two includes on a line: the last one counts
  // A namespace on an include of a file read before names that file.
  auto space = [](const std::string& name) {
    for (const SymEntry& e : symtab)
      if (e.name == name && e.token == tok::NAMESPACE) return e.obj;
    return object(0);
  };
  EXPECT_EQ(space("A"), 2);
  EXPECT_EQ(space("U"), 3);
}

TEST_F(SourceFilesTest, LineNumbersAndOptionsAroundIncludes) {
  write("a.tx", "\n\na\n");
  options.trace = 1;
  int seen = 0;
  run("x include a.tx\nm\n", [&](const std::string& name) {
    if (name == "a") {
      EXPECT_EQ(options.trace, 1);   // the included file starts with the includer's options
      EXPECT_EQ(line_number, 3);
      EXPECT_EQ(current_file_no, 2);
      // These changes must end with the included file; the branch for m checks that the old values
      // are back.
      options.trace = 0;
      options.warning = 0;
      ++seen;
    } else if (name == "m") {
      EXPECT_EQ(options.trace, 1);
      EXPECT_EQ(options.warning, 1);
      EXPECT_EQ(line_number, 2);
      EXPECT_EQ(current_file_no, 1);
      ++seen;
    }
  });
  // Both branches must have run, otherwise the checks inside them would prove nothing.
  EXPECT_EQ(seen, 2);
  EXPECT_TRUE(include_stack.empty());
}

TEST_F(SourceFilesTest, EndOfIncludedFileHidesItsLocals) {
  write("a.tx", "v w\n");
  int32_t v = 0, w = 0;
  run("include a.tx\nv w\n", [&](const std::string& name) {
    // The main file uses the same names after the include, and those must not overwrite the
    // symbols saved here.
    if (current_file_no != 2) return;
    int32_t s = keyfind(name, -1).sym;
    // No parser runs in this test, so the scopes that declarations would give are set by hand: v
    // local, w global.
    symtab[s].scope = name == "v" ? SC_LOCAL : SC_GLOBAL;
    (name == "v" ? v : w) = s;
  });
  EXPECT_NE(keyfind("v", -1).sym, v);   // the local is gone
  EXPECT_EQ(keyfind("w", -1).sym, w);   // the global stays
  // The one warning is for the local v; the global w causes none.
  ASSERT_EQ(warning_list.size(), 1u);
  EXPECT_NE(warning_list[0].find("local variable v"), std::string::npos) << warning_list[0];
}

TEST_F(SourceFilesTest, NestingDepthLimit) {
  // Here n29 includes n30, which is empty, so nesting stops at 30 included files. With the main
  // file and the unused entry 0 that makes 32 entries.
  for (int k = 1; k <= 31; ++k)
    write("n" + std::to_string(k) + ".tx", k < 30 ? "include n" + std::to_string(k + 1) + ".tx\n" : "");
  Names ok = run("include n1.tx\nend1\n");
  EXPECT_EQ(ok, Names{"end1"});
  EXPECT_EQ(file_name.size(), 32u);

  TearDown();
  SetUp();
  for (int k = 1; k <= 31; ++k)
    write("n" + std::to_string(k) + ".tx", k < 31 ? "include n" + std::to_string(k + 1) + ".tx\n" : "");
  EXPECT_EXIT(run("include n1.tx\n"), ::testing::ExitedWithCode(1),
              "n30.tx:1\nincludes are nested too deeply");
}

TEST_F(SourceFilesTest, FileCountLimit) {
  std::string main_text;
  for (int k = 1; k <= 254; ++k) {
    write("f" + std::to_string(k) + ".tx", "");
    main_text += "include f" + std::to_string(k) + ".tx\n";
  }
  write("f255.tx", "");
  // The main file and 254 others reach the limit of 255. Including f1.tx once more is still
  // allowed, since it adds no file.
  run(main_text + "include f1.tx\n");
  EXPECT_EQ(file_name.size(), 256u);   // 255 files

  TearDown();
  SetUp();
  for (int k = 1; k <= 255; ++k) write("f" + std::to_string(k) + ".tx", "");
  // f255.tx would be file number 256, the first one refused.
  EXPECT_EXIT(run(main_text + "include f255.tx\n"), ::testing::ExitedWithCode(1),
              "program includes too many files");
}

}  // namespace
