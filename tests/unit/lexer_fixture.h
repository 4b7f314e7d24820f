// A fresh front end in a temporary directory, for tests of the scanner and the source
// reader: the main file is written there and its first line read.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/alloc.h"
#include "driver/startup.h"
#include "lexer/keylist.h"
#include "lexer/options.h"
#include "lexer/scanner.h"
#include "lexer/source_files.h"
#include "lexer/source_lines.h"
#include "lexer/symtab.h"
#include "support/messages.h"

class LexerTest : public ::testing::Test {
 protected:
  std::string dir;
  std::string home;

  void SetUp() override {
    char cwd[4096];
    home = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
    char tmpl[] = "/tmp/tx-lex-XXXXXX";
    dir = mkdtemp(tmpl);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    alloc_init();
    messages_init();
    keylist_init();
    reset_driver_state();
    source_files_reset();
    source_lines_reset();
    init_options();
    symtab_init();
    scanner_init();
    line_number = 0;
  }
  void TearDown() override {
    source_files_reset();
    if (chdir(home.c_str()) != 0) perror("chdir");
    std::string cmd = "rm -rf " + dir;
    (void)std::system(cmd.c_str());
  }

  // Writes a file, making its directory when the name has one.
  static void write(const std::string& name, const std::string& text) {
    size_t slash_at = name.rfind('/');
    if (slash_at != std::string::npos) {
      std::string cmd = "mkdir -p '" + name.substr(0, slash_at) + "'";
      (void)std::system(cmd.c_str());
    }
    FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

  // Makes text the main file and reads its first line.
  void start(const std::string& text) {
    write("main.tx", text);
    file_name.push_back("main.tx");
    main_path = "./";
    src_file = source_open("main.tx");
    ASSERT_NE(src_file, nullptr);
    read_line();
  }
};
