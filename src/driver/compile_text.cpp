#include "driver/compile_text.h"

#include <cstdio>
#include <exception>

#include "compiler/declarations.h"
#include "compiler/frontend.h"
#include "compiler/image_writer.h"
#include "core/alloc.h"
#include "driver/startup.h"
#include "lexer/options.h"
#include "lexer/scanner.h"
#include "lexer/source_files.h"
#include "lexer/source_lines.h"
#include "runtime/error_report.h"
#include "runtime/fatal.h"
#include "support/diagnostics.h"
#include "support/messages.h"

namespace {

// Thrown by the end-of-run hook; carries the status the process would have ended with.
struct RunEnded {
  int status;
};

[[noreturn]] void throw_run_end(int status) { throw RunEnded{status}; }

// Every piece of front-end state back to its start-up value, the linear memory's heap empty.
void reset_front_end(const CompileRequest& r) {
  alloc_reset();
  reset_driver_state();
  language = r.language;
  source_files_reset();
  source_lines_reset();
  warning_list.clear();
  internal_error_raised = false;
  exiting_flag = false;
  il_listing_only = false;
  err_file_name = r.report;
  set_error_file_name(r.report.c_str());
  install_dir = r.install_dir;
  line_number = 0;
  init_options();
}

}  // namespace

CompileResult compile_text(const CompileRequest& request) {
  reset_front_end(request);
  std::string text = request.text;
  file_name.push_back(request.name);
  main_path = dir_part(request.name);
  // An empty text is a file that ends at once (no stream needed).
  src_file = text.empty() ? nullptr : fmemopen(text.data(), text.size(), "r");
  int status = 0;
  run_end_hook = throw_run_end;
  try {
    try {
      frontend_init();
      parse_program();
      write_program_image();
    } catch (const std::exception&) {
      run_fatal("Your program has run out of memory.\nOne moment please...");
    }
  } catch (const RunEnded& e) {
    status = e.status;
  }
  run_end_hook = nullptr;
  source_files_reset();   // closes the main file's stream and any include still open
  return CompileResult{status, internal_error_raised};
}
