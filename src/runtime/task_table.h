// The task table and the scheduling rule: task records, the real-time and time-shared
// lists through them, ids, and the choice of the task that runs next. Times are seconds of
// the program clock, given by the caller; switching the executor between tasks is done by
// the task services (tasks.cpp) on top of this.
#pragma once
#include <cstdint>
#include <vector>

#include "core/exec_state.h"
#include "core/object.h"

constexpr int32_t TASK_REAL_TIME = 1, TASK_TIME_SHARED = 2;
constexpr int32_t TASK_ACTIVE = 0, TASK_SUSPENDED = 1, TASK_FINISHED = 2;
constexpr double kNoDeadline = 1e300;

struct TaskRecord {
  int32_t routine = -1;            // routine id of the task's procedure; -1: the top level
  double id = 0.0;                 // the id programs see
  int32_t kind = TASK_REAL_TIME;
  int32_t status = TASK_SUSPENDED;
  double start = 0.0;              // when the scheduler last picked it
  double min_inc = 0.0;            // real-time: seconds from a turn to the next earliest start
  double max_inc = 0.0;            // real-time: seconds from a turn to the next deadline
  double earliest = 0.0;           // real-time window
  double deadline = kNoDeadline;
  int32_t runs_left = 1;           // turns left in the current burst
  int32_t runs_per_burst = 1;
  int32_t next = -1;               // next record in the list of its kind, -1 at the end
  object args = 0;                 // argument sequence of the first call (one reference)
  bool started = false;            // has a position and a call stack
  ExecState saved;                 // while not running: where it continues, its call stack
  uint32_t last_top = 0;           // stack top when last switched away from
};

// Record 0 is the initial task, which runs the top level.
extern std::vector<TaskRecord> task_table;
extern int32_t real_time_head, time_shared_head;   // list heads, -1 when empty
extern bool task_clock_stopped;
extern double task_clock_stop_time;
extern double next_task_id;
extern bool task_ids_wrapped;

// The start-up state: the initial task alone, active and time-shared.
void task_table_reset();

// The record whose id is exactly `id` (finished records included), or -1.
int32_t find_task(double id);

// A record for a new task of routine id `routine` with the argument sequence `args` (the
// record takes a reference): a finished record is reused (its call stack freed, its
// arguments released), else one is added. The task is real-time, suspended, in no list and
// never started; it gets the next id. Returns its index.
int32_t new_task_record(int32_t routine, object args);

// Time-shared scheduling with `runs` turns per burst (1 .. 1073741823).
void schedule_time_shared(int32_t t, int32_t runs);
// Real-time scheduling with the window {min, max} (0 <= min <= max) from `now`; `period`
// is the clock period in seconds.
void schedule_real_time(int32_t t, double min, double max, double now, double period);
void suspend_task(int32_t t);
// The end of a task's procedure: it leaves its list and is finished.
void finish_task(int32_t t);

void task_clock_stop(double now);
void task_clock_start(double now);

// The current task's bookkeeping at task_yield: one run used, and a real-time task's next
// window.
void account_yield(double now);

// The scheduler's choice: the index of the task to run next, or -1 when no task can run.
// When only a real-time task that is not yet due is left, `wait_until(t)` is called to wait
// for its earliest start and returns the time after the wait, which becomes `now`.
int32_t pick_next_task(double& now, double (*wait_until)(double));
