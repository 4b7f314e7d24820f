// Run-time services the executor calls for its file, keyboard, trace, profile, task,
// machine and graphics instructions. Operand values are passed in instruction order;
// a returned object is stored into the instruction's target (the executor releases the
// target's old value). Arguments are borrowed: a service adds a reference to keep one.
// The runtime defines every one of them.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "core/symbol_record.h"

// ---- output and text screen ----
void svc_print(object file, object value);                 // print
void svc_qprint(object file, object value);                // ?
void svc_printf(object file, object format, object values);
object svc_sprintf(object format, object values);
void svc_puts(object file, object value);
void svc_position(object line, object column);
void svc_clear_screen();

// ---- files, devices and keyboard ----
object svc_gets(object file);
object svc_getc(object file);
object svc_open(object name, object mode);
void svc_close(object file);
object svc_get_key();
object svc_getenv(object name);
void svc_system(object command, object mode);
object svc_system_exec(object command, object mode);
object svc_command_line();
object svc_date();
object svc_time();

// ---- trace screen and trace file ----
void svc_trace(object mode);                  // trace(n)
void svc_trace_file_line(int32_t line);       // trace level 3: write one traced line
// Trace screen step at traced line `line`; skip_ended: a down-arrow skip just ended.
void svc_trace_step(int32_t line, bool skip_ended);
void svc_display_var(SymRec* var);            // only called while trace_on
void svc_erase_private_names(SymRec* routine);
void svc_erase_symbol(SymRec* var);
void svc_update_globals();

// ---- profiling ----
void svc_profile(object mode);                // profile(n)
// Hand-off: the profile report when one was requested, and with a sample size above 0 the
// time profile's buffer and clock.
void svc_profile_setup(int32_t sample_size);

// ---- tasks ----
// Switching services store the position to continue at (a code address) into exec_state.tpc
// and switch the rest of exec_state; the executor continues at tpc after them.
void svc_task_init();                          // hand-off: the task table with the initial task
object svc_task_create(object rid, object args);
void svc_task_schedule(object task, object how);
void svc_task_yield();                         // continues at tpc
object svc_task_self();
void svc_task_suspend(object task);
object svc_task_list();
object svc_task_status(object task);
void svc_task_clock_stop();
void svc_task_clock_start();
// The first routine of a task other than the initial one returned: finish the task and
// switch to the next (continues at tpc). For the initial task the run ends.
void svc_task_end();

// ---- machine interface ----
object machine_func(object code, object arg);
void machine_proc(object code, object arg);
object svc_peek(object addr);
object svc_peek4(object addr, bool is_signed);
void svc_poke(object addr, object value);
void svc_poke4(object addr, object value);
void svc_call(object addr);
void svc_mem_copy(object dst, object src, object count);
void svc_mem_set(object dst, object byte, object count);
void svc_c_proc(object number, object args);
object svc_c_func(object number, object args);

// ---- graphics ----
void svc_pixel(object colour, object position);
object svc_get_pixel(object position);

// ---- start-up of the run-time state at hand-off ----
void svc_runtime_init();    // error file name, clock, interrupt key, screen state
