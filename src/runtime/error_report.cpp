// The simple and traceback error reports and the crash routines.
#include "runtime/error_report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/alloc.h"
#include "core/exec_state.h"
#include "core/executor.h"
#include "core/opcodes.h"
#include "runtime/call_backs.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/file_table.h"
#include "runtime/output.h"
#include "support/host_text.h"

// Builds the reports for a failed run and then gives the program's crash routines their turn. The
// traceback report opens the error file, writes one section per task from exec_state and the call
// stack, then adds global variables, traced lines and warnings. The helpers share err, which must
// be open while they run, and echo, which decides whether text also goes to standard error.
// run_crash_routines comes after a report, because it discards the call stack that the traceback
// reads.
std::vector<int32_t> crash_routine_ids;
int crash_handling_count = 0;
ReportTasks report_tasks;

namespace {

constexpr int kShownFrames = 100;

FILE* err = nullptr;
bool echo = false;

// Writes to the error file and, while echoing, to standard error.
void tb_write(const char* text) {
  std::fputs(text, err);
  if (echo) text_output(2, text);
}

const char* file_name_of(int file_no) {
  // Entry 0 is not used as a file; an unknown number or a null entry gives an empty name.
  if (file_no > 0 && size_t(file_no) < file_names.size() && file_names[size_t(file_no)])
    return file_names[size_t(file_no)];
  return "";
}

const char* routine_kind(const SymRec* r) {
  return r->token == TOK_FUNC ? "function" : r->token == TOK_TYPE ? "type" : "procedure";
}

const char* name_of(const SymRec* s) { return s->name ? at<const char>(s->name) : ""; }

// "    name = value\n" for one variable, value through the object printer.
void dump_variable(const SymRec* v) {
  const char* name = name_of(v);
  // A variable without a value is handled here, so the NOVALUE marker never reaches the object
  // printer.
  if (v->obj == NOVALUE) {
    std::fprintf(err, "    %s = <no value>\n", name);
    return;
  }
  std::fprintf(err, "    %s = ", name);
  print_object(DEST_ERRFILE, v->obj, 500, 77, int(std::strlen(name)) + 6, true);
  std::fputs("\n", err);
}

// The parameters, privates and loop variables that follow routine r in the symbol chain.
void dump_privates(const SymRec* r) {
  for (uint32_t p = r->next; p; p = at<SymRec>(p)->next) {
    const SymRec* v = at<SymRec>(p);
    // The walk relies on a routine's own variables standing directly after it in the chain; the
    // first symbol of another scope ends it.
    if (v->scope != SC_PRIVATE && v->scope != SC_LOOP_VAR) break;
    dump_variable(v);
  }
}

void dump_globals() {
  std::fputs("\n\nGlobal & Local Variables\n", err);
  // No file has been printed yet, so -1 makes the first variable print its heading. A heading
  // appears whenever the file number differs from that of the variable printed before.
  int file = -1;
  for (int32_t i = 1; i <= sym_count; i++) {
    const SymRec* v = sym_at(i);
    if (v->mode != M_NORMAL || v->token != TOK_VARIABLE) continue;
    if (v->scope != SC_GLOBAL && v->scope != SC_LOCAL && v->scope != SC_GLOOP_VAR) continue;
    if (v->file_no != file) {
      file = v->file_no;
      std::fprintf(err, "\n %s:\n", file_name_of(file));
    }
    dump_variable(v);
  }
  std::fputs("\n", err);
}

void dump_traced_lines() {
  if (!any_line_traced) return;
  std::fputs("\nTraced lines leading up to the failure:\n\n", err);
  for (int k = 0; k < kTraceRing; k++) {
    // Starts at trace_ring_next and wraps round, so each slot is visited once: with next at 3 the
    // order is 3, 4 and on to the end, then 0, 1, 2. Slots without a valid line number are
    // skipped.
    int32_t n = trace_ring[(trace_ring_next + k) % kTraceRing];
    if (n <= 0 || n > line_count) continue;
    const LineEntry* e = line_entry(n);
    std::fprintf(err, "%s:%u\t%s\n", file_name_of(e->file_no), unsigned(e->line), line_text(n));
  }
  std::fputs("\n", err);
}

[[noreturn]] void unavailable() {
  text_output(2, "Runtime error (Traceback unavailable)");
  run_exit(1);
}

void task_header() {
  if (!report_tasks.count || report_tasks.count() <= 1) return;
  double id = 0;
  const char* name = "initial task";
  if (report_tasks.identity) report_tasks.identity(&id, &name);
  char text[160];
  int len = std::snprintf(text, sizeof text, " TASK ID %.0f %.99s ", id, name);
  if (len < 0) len = 0;
  // snprintf returns the length the full text would have had, so it is cut back to what the buffer
  // really holds.
  if (len > int(sizeof text) - 1) len = int(sizeof text) - 1;
  // Pads ordinary headers to 74 characters: " TASK ID 0 initial task " has 24, so 22 dashes
  // precede it and 28 follow. The longest case, 22 + 159 + 60 plus newline and terminator, is 243
  // bytes and fits in line.
  int run = len >= 60 ? 60 : (52 - len < 1 ? 1 : 52 - len);
  char line[256];
  std::memset(line, '-', 22);
  std::memcpy(line + 22, text, size_t(len));
  std::memset(line + 22 + len, '-', size_t(run));
  line[22 + len + run] = '\n';
  line[23 + len + run] = 0;
  tb_write(line);
}

// One section of the traceback: the current task's failing position and its callers.
void write_task_section(const char* message, SymRec* var, bool first) {
  task_header();
  char loc[512];
  if (!location_of(exec_state.tpc, loc, sizeof loc)) unavailable();
  tb_write(loc);
  // Cannot be null here, because location_of has just found a routine for the same address.
  SymRec* r = routine_of_address(exec_state.tpc);
  if (first) {
    if (var) {
      tb_write(type_check_prefix);
      char b[160];
      std::snprintf(b, sizeof b, "%.99s is ", name_of(var));
      tb_write(b);
      // The value does not pass through tb_write, so the echo to standard error is made
      // separately.
      if (echo) print_object(2, var->obj, 1, 50, 0, false);
      print_object(DEST_ERRFILE, var->obj, 1, 50, 0, false);
    } else {
      char b[128];
      std::snprintf(b, sizeof b, "\n%.99s", message);
      tb_write(b);
    }
  }
  tb_write(" \n");
  bool tasks = report_tasks.count && report_tasks.count() > 1;
  // dump_variable reads values from the symbol records, so with several tasks the routine's
  // privates are restored before they are dumped.
  if (tasks) restore_privates(r);
  dump_privates(r);

  int shown = 0, skipped = 0;
  const CallStack& cs = exec_state.stack;
  // Walks the 8-byte call entries from the newest down, leaving out the bottom pair: with bottom
  // 1000 and top 1024 it visits 1016 and 1008. The test k < cs.top stops the loop if the unsigned
  // subtraction wraps.
  for (uint32_t k = cs.top - 8; k >= cs.bottom + 8 && k < cs.top; k -= 8) {
    uint32_t ret = load32(k);
    // A return address that points at CALL_BACK_RETURN marks an entry from the host, not a call in
    // the program. It gets a marker line and does not count towards kShownFrames.
    if (ret != 0 && load32(ret) == uint32_t(op::CALL_BACK_RETURN)) {
      tb_write(crash_handling_count > 0 ? "\n^^^ called to handle run-time crash\n"
                                        : "\n^^^ call-back from external source\n");
      continue;
    }
    if (shown >= kShownFrames) {
      skipped++;
      continue;
    }
    shown++;
    // The last word of the call instruction lies in the caller and on the calling line.
    uint32_t at_call = ret - 4;
    SymRec* caller = routine_of_address(at_call);
    if (!location_of(at_call, loc, sizeof loc) || !caller) {
      tb_write("\n... called from (unknown) \n");
      continue;
    }
    tb_write("\n... called from ");
    tb_write(loc);
    tb_write(" \n");
    if (tasks) restore_privates(caller);
    dump_privates(caller);
  }
  if (skipped > 0) {
    char b[64];
    std::snprintf(b, sizeof b, "\n... (skipping %d levels)\n\n", skipped);
    tb_write(b);
  }
}

// Calls a crash routine with all its parameters 0, as a call-back from the host.
object call_crash_routine(int32_t id) {
  // An unusable id, or a run already exiting, gives 0, which run_crash_routines takes as "go on
  // with the next one".
  if (exiting_flag || id < 0 || size_t(id) >= routine_registry.size()) return 0;
  SymRec* r = routine_registry[size_t(id)];
  SeqBlock* args = new_sequence(r->num_args);
  for (int32_t i = 1; i <= r->num_args; i++) elems(args)[i] = 0;
  return run_routine_from_host(r, make_sequence_ref(args));
}

}  // namespace

// Leaves out untouched when it returns false. The precision limits keep the longest text below the
// 512 bytes the traceback provides.
bool location_of(uint32_t pc, char* out, int size) {
  SymRec* r = routine_of_address(pc);
  if (!r) return false;
  int32_t n = line_of_address(r, pc);
  if (n < 1 || n > line_count) return false;
  const LineEntry* e = line_entry(n);
  if (r == toplevel_routine)
    std::snprintf(out, size_t(size), "%.300s:%u", file_name_of(e->file_no), unsigned(e->line));
  else
    std::snprintf(out, size_t(size), "%.300s:%u in %s %.99s() ", file_name_of(e->file_no),
                  unsigned(e->line), routine_kind(r), name_of(r));
  return true;
}

void write_simple_report(const char* message) {
  const char* crash = crash_message();
  // The program's own crash message replaces the standard text, except once crash handling has
  // started: then the actual error is shown. The file gets the actual error in both cases.
  bool plain = !crash || crash_handling_count > 0;
  if (plain) {
    text_output(2, "\nFatal run-time error:\n");
    text_output(2, message);
    text_output(2, "\n\n");
  } else {
    text_output(2, crash);
  }
  const char* name = error_file_name();
  if (FILE* f = *name ? open_report_file(name) : nullptr) {
    std::fprintf(f, "Fatal run-time error:\n%s\n", message);
    if (const char* t = last_trace_file_line()) {
      std::fprintf(f, "%s\n", t);
      if (plain) {
        text_output(2, t);
        text_output(2, "\n");
      }
    }
    std::fclose(f);
  }
}

// The report file could not be written: says so and ends the run.
[[noreturn]] void cant_create_report(const char* name) {
  text_output(2, "Can't create error message file: ");
  text_output(2, name);
  text_output(2, "\n");
  int open = open_user_files();
  if (open > 13) dest_printf(2, "Too many open files? (%d)\n", open);
  run_exit(1);
}

void write_traceback_report(const char* message, SymRec* var) {
  const char* crash = crash_message();
  if (crash) {
    if (video_mode_reset_hook) video_mode_reset_hook();
    text_output(2, crash);
  }
  const char* name = error_file_name();
  // An empty file name means no report is wanted; the run ends here, before any crash routine.
  if (!*name) run_exit(1);
  err = open_report_file(name);
  const bool created = err != nullptr;
  // A report that cannot be created still shows its message: the echo reaches the screen,
  // the file part goes nowhere.
  if (!created) err = std::fopen("/dev/null", "w");
  if (!err) cant_create_report(name);
  // Lets print_object reach the file through DEST_ERRFILE; it is cleared again once the stream is
  // closed.
  set_error_file_stream(err);

  console_begin_batch();
  // With a crash message set, the user sees only that message and the details go to the file
  // alone.
  echo = crash == nullptr;
  if (echo) text_output(2, "\n");
  for (bool first = true;; first = false) {
    write_task_section(message, var, first);
    // next switches exec_state to another task, so the following section describes that one. Only
    // the first section is echoed.
    if (!report_tasks.next || !report_tasks.next()) break;
    echo = false;
    tb_write("\n");
  }
  echo = false;
  dump_globals();
  dump_traced_lines();
  console_end_batch();

  std::fputs("\n", err);
  for (const char* w : warning_texts) std::fprintf(err, "%s", w);
  // fclose stands first so that the /dev/null stream is closed too.
  const bool written = std::fclose(err) == 0 && created;   // a full disk fails here
  err = nullptr;
  set_error_file_stream(nullptr);
  if (!written) cant_create_report(name);
  if (!crash) {
    text_output(2, "\n--> See ");
    text_output(2, error_file_name());
    text_output(2, " \n");
  }
}

void run_crash_routines() {
  // A failure inside a crash routine comes back here through the fatal path; returning at once
  // lets that run exit instead of starting the routines again.
  if (crash_handling_count > 0) return;
  crash_handling_count = 1;
  // Switched before the routines run, so that a failure in one of them does not overwrite the
  // first report.
  set_error_file_name("tx_crash.err");
  if (crash_routine_ids.empty()) return;
  // The crash routines start from an empty call stack: only the bottom pair remains.
  reset_call_stack();
  exec_state.tpc = 0;
  // Counts down by index, so ids registered by a running crash routine neither disturb the loop
  // nor get run by it.
  for (size_t i = crash_routine_ids.size(); i-- > 0;) {
    object v = crash_call_hook ? crash_call_hook(crash_routine_ids[i])
                               : call_crash_routine(crash_routine_ids[i]);
    // Both integer 0 and a floating-point 0.0 mean "continue"; anything else, a sequence included,
    // stops the chain.
    if (v != 0 && !(IS_DBL(v) && atom_value(v) == 0.0)) break;
  }
}
