// Compiles a program text through the whole front end (tests only).
#pragma once
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "compiler/declarations.h"
#include "compiler/emitter.h"
#include "compiler/frontend.h"
#include "compiler/il_dump.h"
#include "core/alloc.h"
#include "driver/startup.h"
#include "lexer/options.h"
#include "lexer/scanner.h"
#include "lexer/source_files.h"
#include "lexer/source_lines.h"
#include "lexer/symtab.h"
#include "support/diagnostics.h"

namespace compile_helper {

// Compiles `text` as a main file and returns the --il listing.
inline std::string compile(const std::string& text) {
  alloc_init();
  reset_driver_state();
  source_files_reset();
  source_lines_reset();
  warning_list.clear();
  // One file per process: test processes may run side by side.
  const std::string path = testing::TempDir() + "emitter_case" + std::to_string(getpid()) + ".tx";
  std::ofstream(path, std::ios::binary) << text;
  file_name.push_back(path);
  src_file = std::fopen(path.c_str(), "rb");
  line_number = 0;
  init_options();
  sample_size = 0;
  frontend_init();
  parse_program();
  std::fflush(stdout);
  FILE* saved = stdout;
  FILE* out = std::tmpfile();
  stdout = out;
  dump_program_il();
  stdout = saved;
  std::remove(path.c_str());
  std::rewind(out);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) s.append(buf, n);
  std::fclose(out);
  return s;
}

inline int32_t find_routine(const std::string& name) {
  for (size_t i = symtab.size() - 1; i > 0; --i)
    if (symtab[i].name == name && symtab[i].is_routine_entry) return int32_t(i);
  return 0;
}

inline int32_t temp_count_of(int32_t r) {
  int32_t n = 0;
  for (int32_t t = symtab[size_t(r)].temps; t != 0; t = symtab[size_t(t)].next) ++n;
  return n;
}

}  // namespace compile_helper
using namespace compile_helper;
