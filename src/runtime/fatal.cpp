// The fatal-error routine, the error routines, the report settings and the exit routine.
#include "runtime/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/char_code.h"
#include "core/exec_state.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/text_screen.h"
#include "runtime/console.h"
#include "runtime/error_report.h"
#include "runtime/file_table.h"
#include "runtime/output.h"

// Carries a failing or finished run to its end. run_fatal formats the message, picks the traceback
// or the simple report depending on executing, runs the crash routines and goes on to run_exit,
// which undoes screen, clock, mouse and terminal changes and flushes output before the process
// ends. The error routines are fixed messages on top of run_fatal. Other parts join in through the
// hooks, which are tested for null before use, and the settings kept here are read by the report
// code.
bool exiting_flag = false;
void (*run_end_hook)(int) = nullptr;
const char* type_check_prefix = "\ntype_check failure, ";
bool trace_screen_showing = false;
void (*restore_screen_hook)() = nullptr;
int (*wait_key_hook)() = nullptr;
void (*clock_restore_hook)() = nullptr;
void (*profile_report_hook)() = nullptr;
void (*mouse_reset_hook)() = nullptr;
void (*video_pages_reset_hook)() = nullptr;
void (*video_mode_reset_hook)() = nullptr;
object (*crash_call_hook)(int32_t) = nullptr;

namespace {

std::string err_name = "tx.err";
std::string crash_msg;
bool crash_msg_set = false;
std::string last_trace_line;
bool last_trace_line_set = false;

std::string chars_of(object x) {
  std::string s;
  SeqBlock* b = SEQ_PTR(x);
  object* e = elems(b);
  for (int32_t i = 1; i <= b->length; i++) {
    object c = e[i];
    if (IS_SEQ(c)) run_fatal("sequence found inside character string");
    // Integers are narrowed to a char directly; other atoms go through char_code first.
    s.push_back(char(IS_INT(c) ? c : char_code(atom_value(c))));
  }
  return s;
}

[[noreturn]] void end_process(int status) {
  // The hook leaves by throwing, so std::exit is reached only when none is installed.
  if (run_end_hook) run_end_hook(status);
  std::exit(status);
}

// Flushes a standard entry of the file table unless the program closed it.
void flush_file(int n) {
  if (file_table[n].fp) std::fflush(file_table[n].fp);
}

// Fractions keep up to 10 significant digits, so 1.5 prints as "1.5"; a sequence used as subscript
// prints as 0.
std::string subscript_text(object sub) {
  char b[40];
  if (IS_INT(sub))
    std::snprintf(b, sizeof b, "%d", int(sub));
  else
    std::snprintf(b, sizeof b, "%.10g", IS_ATOM(sub) ? atom_value(sub) : 0.0);
  return b;
}

}  // namespace

void run_fatal(const char* fmt, ...) {
  // A failure while a report is being written must not start another report.
  static bool reporting = false;
  if (reporting) {
    // Cleared because run_end_hook may hand control back to a caller that starts another run in
    // this process.
    reporting = false;
    console_flush();
    std::fflush(nullptr);
    end_process(1);
  }
  char small[1040];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  std::string msg;
  // vsnprintf returns the full length, so a message of 2000 characters is formatted again into
  // 2001 bytes and then trimmed to 2000. The argument list has to be restarted, as the first pass
  // used it up.
  if (n >= int(sizeof small)) {
    msg.resize(size_t(n) + 1);
    va_start(ap, fmt);
    std::vsnprintf(msg.data(), msg.size(), fmt, ap);
    va_end(ap);
    msg.resize(size_t(n));
  } else {
    msg = n > 0 ? small : "";
  }
  // Pushes out the program's own standard output first, so that it appears before the report.
  flush_file(1);
  reporting = true;
  if (executing)
    write_traceback_report(msg.c_str(), nullptr);
  else
    write_simple_report(msg.c_str());
  // Cleared before the crash routines, so that an error in one of them gets a report of its own.
  reporting = false;
  run_crash_routines();
  run_exit(1);
}

void run_type_check_failure(SymRec* var) {
  flush_file(1);
  // The message stays empty because the report prints the prefix, the variable's name and its
  // value instead.
  write_traceback_report("", var);
  run_crash_routines();
  run_exit(1);
}

void use_sequence_type_check_prefix() {
  type_check_prefix = "\ntype_check failure (type returned a sequence!), ";
}

void subscript_read_error(object sub, int32_t length) {
  run_fatal("subscript value %s is out of bounds, reading from a sequence of length %ld",
            subscript_text(sub).c_str(), long(length));
}
void subscript_assign_error(object sub, int32_t length) {
  run_fatal("subscript value %s is out of bounds, assigning to a sequence of length %ld",
            subscript_text(sub).c_str(), long(length));
}
void atom_subscript_assign_error() { run_fatal("attempt to subscript an atom\n(assigning to it)"); }
void sequence_subscript_assign_error() {
  run_fatal("subscript must be an atom\n(assigning to subscript of a sequence)");
}
void no_value_error(const char* name) { run_fatal("variable %s has not been assigned a value", name); }
void condition_error() { run_fatal("true/false condition must be an ATOM"); }
void int_expected_error() { run_fatal("an integer was expected, not a sequence"); }

const char* math_error_kind(int kind) {
  switch (kind) {
    case 1: return "domain";
    case 2: return "singularity";
    case 3: return "overflow";
    case 4: return "underflow";
    case 5:
    case 6: return "loss of significance";
    default: return "internal";
  }
}
void math_error(int kind) { run_fatal("math function %s error", math_error_kind(kind)); }

void set_crash_message(object x) {
  if (IS_ATOM(x) || SEQ_PTR(x)->length == 0) {
    crash_msg.clear();
    crash_msg_set = false;
    return;
  }
  // chars_of can fail on a nested sequence; the earlier message is then still in force for that
  // report.
  crash_msg = chars_of(x);
  crash_msg_set = true;
}

void set_error_file_name(object x) {
  if (IS_SEQ(x)) err_name = chars_of(x);
}

object register_crash_routine(object id) {
  if (IS_SEQ(id)) int_expected_error();
  double d = atom_value(id);
  // Written as a negated range so that NaN is refused too. Fractions are cut towards zero: with
  // three routines 2.7 becomes 2, -0.5 becomes 0, and 3 is an error.
  if (!(d > -1.0 && d < double(routine_registry.size())))
    run_fatal("invalid routine id passed to crash_routine()");
  crash_routine_ids.push_back(int32_t(d));
  return 1;
}

const char* error_file_name() { return err_name.c_str(); }
const char* crash_message() { return crash_msg_set ? crash_msg.c_str() : nullptr; }

void set_error_file_name(const char* name) { err_name = name; }

void set_last_trace_file_line(const char* text) {
  last_trace_line_set = text != nullptr;
  last_trace_line = text ? text : "";
}
const char* last_trace_file_line() { return last_trace_line_set ? last_trace_line.c_str() : nullptr; }

void run_exit(int code) {
  sig::exit_started();
  // Set before the hooks and the flushing, so that call-backs into the program return 0 from here
  // on.
  exiting_flag = true;
  executing = false;
  if (clock_restore_hook) clock_restore_hook();
  if (trace_screen_showing && restore_screen_hook) restore_screen_hook();
  if (mouse_reset_hook) mouse_reset_hook();
  if (!warning_texts.empty()) {
    flush_file(1);
    text_output(2, "\n");
    int shown = 0;
    for (const char* w : warning_texts) {
      text_output(2, w);
      // Pauses after each 20 warnings when a prompt may wait: 45 warnings stop after 20 and 40.
      // The prompt is flushed before the read, or the user would face a silent wait.
      if (++shown % 20 == 0 && prompt_may_wait(2)) {
        text_output(2, "\nPress Enter to continue, q to quit\n");
        console_flush();
        flush_file(2);
        if (std::getc(stdin) == 'q') break;
      }
    }
  }
  if (profile_report_hook) profile_report_hook();
  if (video_pages_reset_hook) video_pages_reset_hook();
  // Buffered text has to reach the screen before the terminal is put back to its earlier state.
  console_flush();
  screen::flush();
  term::restore();
  keyboard_restore();
  // Output that could not be written turns a successful exit into status 1; a failure code already
  // chosen is kept.
  if (!flush_all_files() && code == 0) code = 1;
  std::fflush(nullptr);
  end_process(code);
}
