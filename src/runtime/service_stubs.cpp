// Placeholder run-time services: each either does the least that keeps a program going or
// reports that the facility is missing. A real implementation deletes its entry here.
#include <cstdio>

#include "core/exec_services.h"
#include "core/exec_state.h"
#include "runtime/fatal.h"

namespace {
[[noreturn]] void missing(const char* what) { run_fatal("%s is not supported in Tarsel for %s", what, "DOS32"); }

}  // namespace

// ---- output and text screen ----

// ---- files, devices and keyboard ----

// ---- trace screen and trace file ----
void svc_trace_step(int32_t, bool) {}
void svc_display_var(SymRec*) {}
void svc_erase_private_names(SymRec*) {}
void svc_erase_symbol(SymRec*) {}
void svc_update_globals() {}

// ---- tasks ----
void svc_task_init() { exec_state.task = 0; }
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
void svc_call(object) { missing("call()"); }
void svc_c_proc(object, object) { missing("c_proc()"); }
object svc_c_func(object, object) { missing("c_func()"); }

// ---- graphics ----
void svc_pixel(object, object) { missing("pixel()"); }
object svc_get_pixel(object) { missing("get_pixel()"); }

