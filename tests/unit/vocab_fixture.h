// Shared set-up for the vocabulary and diagnostics tests: a fresh symbol table, a main file
// and an included file, English messages, warnings on.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "compiler/emitter.h"
#include "core/alloc.h"
#include "lexer/options.h"
#include "lexer/scanner.h"
#include "lexer/source_files.h"
#include "lexer/symtab.h"
#include "support/diagnostics.h"
#include "support/messages.h"

class VocabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_init();
    language = 1;
    options.warning = 1;
    err_file_name = "tx.err";
    file_name = {"", "dir/main.tx", "lib/a.txi", "lib/b.txi", "c.txi"};
    current_file_no = 1;
    line_number = 0;
    this_line.clear();
    line_pos = 1;
    warning_list.clear();
    symtab_init();
    current_routine = toplevel_sym;
    temp_count = 0;
  }
  void TearDown() override {
    language = 1;
    warning_list.clear();
  }

  // Declares a file-level variable of `file`, as the declaration parser does: a new entry at
  // the head of its bucket.
  int32_t declare(const std::string& name, int32_t scope, int32_t file) {
    int32_t saved = current_file_no;
    current_file_no = file;
    int32_t h = hash_name(name);
    int32_t s = new_entry(name, 0, scope, tok::VARIABLE, h, buckets[h], 0);
    buckets[h] = s;
    current_file_no = saved;
    return s;
  }
};
