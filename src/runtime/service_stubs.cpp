// Placeholder run-time services: each either does the least that keeps a program going or
// reports that the facility is missing. A real implementation deletes its entry here.
#include <chrono>
#include <cstdio>

#include "core/exec_services.h"
#include "core/exec_state.h"
#include "runtime/fatal.h"

namespace {
[[noreturn]] void missing(const char* what) { run_fatal("%s is not supported in Tarsel for %s", what, "DOS32"); }

// Writes a value as puts does: an atom as one byte, a sequence as its elements' low bytes.
void put_value(FILE* f, object v) {
  if (IS_ATOM(v)) { std::fputc(get_int(v) & 0xFF, f); return; }
  SeqBlock* s = SEQ_PTR(v);
  for (int32_t i = 1; i <= s->length; ++i) {
    object e = elems(s)[i];
    if (IS_SEQ(e)) run_fatal("sequence found inside character string");
    std::fputc(get_int(e) & 0xFF, f);
  }
}
FILE* stream_of(object file) {
  int32_t n = get_int(file);
  if (n == 1) return stdout;
  if (n == 2) return stderr;
  run_fatal("bad file number (%d)", n);
}
void print_value(FILE* f, object v) {
  if (IS_INT(v)) std::fprintf(f, "%d", v);
  else if (IS_DBL(v)) std::fprintf(f, "%.10g", DBL_PTR(v)->value);
  else {
    SeqBlock* s = SEQ_PTR(v);
    std::fputc('{', f);
    for (int32_t i = 1; i <= s->length; ++i) {
      if (i > 1) std::fputc(',', f);
      print_value(f, elems(s)[i]);
    }
    std::fputc('}', f);
  }
}
const auto start_time = std::chrono::steady_clock::now();
}  // namespace

// ---- output and text screen ----
void svc_print(object file, object value) { FILE* f = stream_of(file); print_value(f, value); std::fputc('\n', f); }
void svc_qprint(object file, object value) { svc_print(file, value); }
void svc_printf(object, object, object) { missing("printf()"); }
object svc_sprintf(object, object) { missing("sprintf()"); }
void svc_puts(object file, object value) { put_value(stream_of(file), value); }
void svc_position(object, object) { missing("position()"); }
void svc_clear_screen() { missing("clear_screen()"); }

// ---- files, devices and keyboard ----
object svc_gets(object) { missing("gets()"); }
object svc_getc(object) { missing("getc()"); }
object svc_open(object, object) { missing("open()"); }
void svc_close(object) { missing("close()"); }
object svc_get_key() { return -1; }
object svc_getenv(object) { return -1; }
void svc_system(object, object) { missing("system()"); }
object svc_system_exec(object, object) { missing("system_exec()"); }
object svc_command_line() { missing("command_line()"); }
object svc_date() { missing("date()"); }
object svc_time() {
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time).count();
  return new_double(t);
}

// ---- trace screen and trace file ----
void svc_trace(object mode) {
  if (IS_SEQ(mode)) run_fatal("argument to trace() must be an atom");
  int32_t n = get_int(mode);
  if (n < 0 || n > 3) run_fatal("argument to trace() must be 0, 1, 2 or 3");
}
void svc_trace_file_line(int32_t) {}
void svc_trace_step(int32_t, bool) {}
void svc_display_var(SymRec*) {}
void svc_erase_private_names(SymRec*) {}
void svc_erase_symbol(SymRec*) {}
void svc_update_globals() {}

// ---- profiling ----
void svc_profile(object mode) {
  if (IS_SEQ(mode)) run_fatal("argument to profile() must be an atom");
  int32_t n = get_int(mode);
  if (n != 0 && n != 1) run_fatal("argument to profile() must be 0 or 1");
  profiling_on = n == 1;
}
void svc_profile_setup(int32_t) {}

// ---- tasks ----
void svc_task_init() { current_task = 0; }
object svc_task_create(object, object) { missing("task_create()"); }
void svc_task_schedule(object, object) { missing("task_schedule()"); }
void svc_task_yield() {}
object svc_task_self() { return new_double(0.0); }
void svc_task_suspend(object) { missing("task_suspend()"); }
object svc_task_list() { missing("task_list()"); }
object svc_task_status(object) { missing("task_status()"); }
void svc_task_clock_stop() {}
void svc_task_clock_start() {}
void svc_task_end() { run_exit(0); }

// ---- machine interface ----
object machine_func(object code, object) {
  if (IS_SEQ(code)) run_fatal("the first argument of machine_proc/func must be an integer");
  run_fatal("machine_proc/func(%d,...) not supported", get_int(code));
}
void machine_proc(object code, object arg) { machine_func(code, arg); }
object svc_peek(object) { missing("peek()"); }
object svc_peek4(object, bool) { missing("peek4s/peek4u()"); }
void svc_poke(object, object) { missing("poke()"); }
void svc_poke4(object, object) { missing("poke4()"); }
void svc_call(object) { missing("call()"); }
void svc_mem_copy(object, object, object) { missing("mem_copy()"); }
void svc_mem_set(object, object, object) { missing("mem_set()"); }
void svc_c_proc(object, object) { missing("c_proc()"); }
object svc_c_func(object, object) { missing("c_func()"); }

// ---- graphics ----
void svc_pixel(object, object) { missing("pixel()"); }
object svc_get_pixel(object) { missing("get_pixel()"); }

void svc_runtime_init() {}
