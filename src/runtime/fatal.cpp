// Minimal exits until the full error report is in place.
#include "runtime/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

bool traceback_flag = false;
bool exiting_flag = false;
const char* type_check_prefix = "\ntype_check failure, ";
void (*restore_screen_hook)() = nullptr;
void (*clock_restore_hook)() = nullptr;
void (*profile_report_hook)() = nullptr;
void (*mouse_reset_hook)() = nullptr;
object (*crash_call_hook)(int32_t) = nullptr;
int32_t (*routine_id_count_hook)() = nullptr;

void run_fatal(const char* fmt, ...) {
  std::fflush(stdout);
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  run_exit(1);
}

void run_exit(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}

void type_check_failure(uint32_t) { run_fatal("type_check failure"); }
void use_sequence_type_check_prefix() {
  type_check_prefix = "\ntype_check failure (type returned a sequence!), ";
}
void subscript_read_error(object, int32_t) { run_fatal("subscript out of bounds"); }
void subscript_assign_error(object, int32_t) { run_fatal("subscript out of bounds"); }
void atom_subscript_assign_error() { run_fatal("attempt to subscript an atom\n(assigning to it)"); }
void sequence_subscript_assign_error() {
  run_fatal("subscript must be an atom\n(assigning to subscript of a sequence)");
}
void no_value_error(const char* name) { run_fatal("variable %s has not been assigned a value", name); }
void condition_error() { run_fatal("true/false condition must be an ATOM"); }
void int_expected_error() { run_fatal("an integer was expected, not a sequence"); }
void address_expected_error(const char* name) {
  run_fatal("%s: an integer was expected, not a sequence", name);
}
void not_supported_error(const char* what) { run_fatal("%s is not supported in Tarsel for %s", what, "DOS32"); }
const char* math_error_kind(int) { return "internal"; }
void math_error(int kind) { run_fatal("math function %s error", math_error_kind(kind)); }
void set_crash_message(object) {}
void set_error_file_name(object) {}
object register_crash_routine(object) { return 1; }
const char* error_file_name() { return "tx.err"; }
void add_run_warning(const char*) {}
void record_traced_line(int32_t) {}
void set_last_trace_file_line(const char*) {}
