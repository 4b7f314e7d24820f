// The task built-ins and the task switch. Each task keeps its own IL position and call
// stack; a switch stores the running task's into its record and puts the next task's in
// place, so the executor just continues at tpc. Private variables follow lazily: only the
// routine on top of the resumed stack is made visible here, the callers below it are made
// visible by their returns.
#include "runtime/tasks.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/exec_services.h"
#include "core/exec_state.h"
#include "core/executor.h"
#include "platform/signals.h"
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/error_report.h"
#include "runtime/fatal.h"
#include "runtime/task_table.h"

namespace {

// Makes task t current: the running task's state goes into its record; a task that never
// ran starts its procedure on a fresh call stack, any other gets its state back and
// continues after the task_yield that left it.
void switch_to(int32_t t) {
  TaskRecord& running = task_table[size_t(exec_state.task)];
  running.saved = exec_state;
  running.last_top = exec_state.stack.top;
  TaskRecord& k = task_table[size_t(t)];
  if (!k.started) {
    k.started = true;
    exec_state.task = t;
    exec_state.tpc = start_task(routine_registry[size_t(k.routine)], k.args);
  } else {
    exec_state = k.saved;
    restore_privates(cs_top_routine());
  }
}

// Runs the scheduler at time t; without real-time tasks the time is not needed (timed
// false: t was not read) and the start time of the picked task is left alone, as only
// real-time turns look at it.
void run_scheduler(double t, bool timed = true) {
  int32_t next = pick_next_task(t, wait_for_clock);
  if (next < 0) run_exit(0);
  if (timed) task_table[size_t(next)].start = t;
  if (next != exec_state.task) switch_to(next);
}

// The record of the task id x (an atom; an integer is taken as a double).
int32_t task_of(object x) {
  double id = atom_value(x);
  int32_t t = find_task(id);
  if (t < 0) run_fatal("Invalid task id: %10.3g", id);
  return t;
}

// ---- the tasks as the error report sees them ----

// The walk over the tasks of one report: which have been shown, and the failing task's
// state, which comes back when the walk ends (the crash routines run on its stack).
std::vector<bool> reported;
bool walking = false;
ExecState failing;

int report_task_count() { return int(task_table.size()); }

void report_task_identity(double* id, const char** name) {
  const TaskRecord& k = task_table[size_t(exec_state.task)];
  *id = k.id;
  *name = k.routine < 0 ? "initial task"
                        : at<const char>(routine_registry[size_t(k.routine)]->name);
}

// After the failing task, every other task that is inside a call made from its procedure
// (or from the top level) is shown where it last yielded.
bool report_next_task() {
  if (!walking) {
    walking = true;
    failing = exec_state;
    reported.assign(task_table.size(), false);
  }
  reported[size_t(exec_state.task)] = true;
  for (size_t i = 0; i < task_table.size(); ++i) {
    const TaskRecord& k = task_table[i];
    if (reported[i] || !k.started || k.status == TASK_FINISHED) continue;
    if (k.saved.stack.top <= k.saved.stack.bottom + 8) continue;
    exec_state = k.saved;
    exec_state.tpc -= 4;   // the task_yield instruction
    return true;
  }
  walking = false;
  exec_state = failing;
  return false;
}

}  // namespace

double wait_for_clock(double t) {
  console_flush();
  std::fflush(nullptr);
  double n = clock_time();
  while (t - n >= 1.0) {
    double whole = std::floor(t - n);
    sig::pause_for(whole < 86400.0 ? whole : 86400.0);   // cut short: the clock is read again
    n = clock_time();
  }
  while (n < t) {
    double rest = t - n;
    double nap = rest > 0.002 ? rest - 0.001 : (rest < 0.0002 ? rest : 0.0002);
    sig::pause_for(nap);
    n = clock_time();
  }
  return n;
}

void svc_task_init() {
  task_table_reset();
  exec_state.task = 0;
  walking = false;
  report_tasks.count = report_task_count;
  report_tasks.identity = report_task_identity;
  report_tasks.next = report_next_task;
}

object svc_task_create(object rid, object args) {
  uint32_t id = get_address("task_create", rid);
  if (id >= routine_registry.size()) run_fatal("invalid routine id");
  SymRec* r = routine_registry[id];
  if (r->token != TOK_PROC) run_fatal("specify the routine id of a procedure, not a function or type");
  if (!IS_SEQ(args)) run_fatal("Argument list must be a sequence");
  int32_t n = SEQ_PTR(args)->length;
  if (n != r->num_args)
    run_fatal("Incorrect number of arguments (passing %d where %d are expected)", n, r->num_args);
  int32_t t = new_task_record(int32_t(id), args);
  return new_double(task_table[size_t(t)].id);
}

void svc_task_schedule(object task, object how) {
  if (IS_SEQ(task)) run_fatal("task id must not be a sequence");
  int32_t t = task_of(task);
  if (IS_ATOM(how)) {
    double runs = std::trunc(atom_value(how));
    if (!(runs >= 1 && runs <= 1073741823))
      run_fatal("number of executions must be an integer value greater than 0");
    schedule_time_shared(t, int32_t(runs));
    return;
  }
  SeqBlock* s = SEQ_PTR(how);
  if (s->length != 2) run_fatal("second argument must be {min-time, max-time}");
  object lo = elems(s)[1], hi = elems(s)[2];
  if (!IS_ATOM(lo) || !IS_ATOM(hi)) run_fatal("min and max times must be atoms");
  double min = atom_value(lo), max = atom_value(hi);
  if (min < 0 || max < 0) run_fatal("min and max times must be greater than or equal to 0");
  if (!(min <= max)) run_fatal("task min time must be <= task max time");
  schedule_real_time(t, min, max, clock_time(), clock_period());
}

void svc_task_yield() {
  // Reading the clock costs more than the rest of a time-shared turn, and only real-time
  // scheduling needs it.
  bool timed = real_time_head >= 0 || task_table[size_t(exec_state.task)].kind == TASK_REAL_TIME;
  double t = timed ? clock_time() : 0.0;
  account_yield(t);
  run_scheduler(t, timed);
}

object svc_task_self() { return new_double(task_table[size_t(exec_state.task)].id); }

void svc_task_suspend(object task) {
  if (IS_SEQ(task)) run_fatal("a task id must be an atom");
  suspend_task(task_of(task));
}

object svc_task_list() {
  int32_t n = 0;
  for (const TaskRecord& k : task_table) n += k.status != TASK_FINISHED;
  SeqBlock* s = new_sequence(n);
  int32_t i = 0;
  for (const TaskRecord& k : task_table)
    if (k.status != TASK_FINISHED) elems(s)[++i] = new_double(k.id);
  return make_sequence_ref(s);
}

object svc_task_status(object task) {
  if (IS_SEQ(task)) return -1;
  int32_t t = find_task(atom_value(task));
  if (t < 0) return -1;
  switch (task_table[size_t(t)].status) {
    case TASK_ACTIVE: return 1;
    case TASK_SUSPENDED: return 0;
    default: return -1;
  }
}

void svc_task_clock_stop() { task_clock_stop(clock_time()); }
void svc_task_clock_start() { task_clock_start(clock_time()); }

void svc_task_end() {
  if (exec_state.task == 0) run_exit(0);
  finish_task(exec_state.task);
  run_scheduler(clock_time());
}
