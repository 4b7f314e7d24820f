// Task records, the two scheduling lists and the scheduler's rule.
#include "runtime/task_table.h"

#include <cmath>

#include "core/alloc.h"

std::vector<TaskRecord> task_table;
int32_t real_time_head = -1, time_shared_head = -1;
bool task_clock_stopped = false;
double task_clock_stop_time = 0.0;
double next_task_id = 1.0;
bool task_ids_wrapped = false;

namespace {

constexpr double kLastCountedId = 9000000000000000.0;

int32_t& list_of(int32_t kind) { return kind == TASK_REAL_TIME ? real_time_head : time_shared_head; }

void insert_at_head(int32_t& head, int32_t t) {
  task_table[size_t(t)].next = head;
  head = t;
}

void unlink(int32_t& head, int32_t t) {
  for (int32_t* link = &head; *link >= 0; link = &task_table[size_t(*link)].next) {
    if (*link == t) {
      *link = task_table[size_t(t)].next;
      task_table[size_t(t)].next = -1;
      return;
    }
  }
}

// Makes t an active task of `kind`. A task is in the list of its kind exactly while it is
// active: an active task that keeps its kind keeps its place, one that changes kind moves
// to the head of the other list, and one that was in no list enters at the head.
void activate(int32_t t, int32_t kind) {
  TaskRecord& k = task_table[size_t(t)];
  if (k.status == TASK_ACTIVE) {
    if (k.kind == kind) return;
    unlink(list_of(k.kind), t);
  }
  insert_at_head(list_of(kind), t);
  k.kind = kind;
  k.status = TASK_ACTIVE;
}

double smallest_free_id() {
  for (double id = 1.0;; id += 1.0)
    if (find_task(id) < 0) return id;
}

}  // namespace

void task_table_reset() {
  task_table.assign(1, TaskRecord{});
  TaskRecord& first = task_table[0];
  first.routine = -1;
  first.id = 0.0;
  first.kind = TASK_TIME_SHARED;
  first.status = TASK_ACTIVE;
  first.earliest = 1.0;
  first.deadline = 1.0;
  first.started = true;
  real_time_head = -1;
  time_shared_head = 0;
  task_clock_stopped = false;
  task_clock_stop_time = 0.0;
  next_task_id = 1.0;
  task_ids_wrapped = false;
}

int32_t find_task(double id) {
  for (size_t i = 0; i < task_table.size(); ++i)
    if (task_table[i].id == id) return int32_t(i);
  return -1;
}

int32_t new_task_record(int32_t routine, object args) {
  int32_t t = -1;
  for (size_t i = 1; i < task_table.size(); ++i) {
    if (task_table[i].status == TASK_FINISHED) {
      t = int32_t(i);
      break;
    }
  }
  if (t < 0) {
    task_table.emplace_back();
    t = int32_t(task_table.size() - 1);
  } else {
    TaskRecord& old = task_table[size_t(t)];
    if (old.started) dealloc(old.saved.stack.bottom);
    release(old.args);
    old = TaskRecord{};
  }
  TaskRecord& k = task_table[size_t(t)];
  k.routine = routine;
  add_ref(args);
  k.args = args;
  k.id = next_task_id;
  if (!task_ids_wrapped && next_task_id < kLastCountedId) {
    next_task_id += 1.0;
  } else {
    task_ids_wrapped = true;
    next_task_id = smallest_free_id();
  }
  return t;
}

void schedule_time_shared(int32_t t, int32_t runs) {
  task_table[size_t(t)].runs_per_burst = runs;
  activate(t, TASK_TIME_SHARED);
}

void schedule_real_time(int32_t t, double min, double max, double now, double period) {
  TaskRecord& k = task_table[size_t(t)];
  k.min_inc = min;
  k.max_inc = max;
  // A task that asks for less than a clock tick between turns gets several turns a tick.
  if (min < period / 2) k.runs_per_burst = min > 1e-9 ? int32_t(period / min) : 1000000000;
  else k.runs_per_burst = 1;
  k.earliest = now + min;
  k.deadline = now + max;
  k.start = now;
  activate(t, TASK_REAL_TIME);
}

void suspend_task(int32_t t) {
  TaskRecord& k = task_table[size_t(t)];
  if (k.status == TASK_ACTIVE) unlink(list_of(k.kind), t);
  k.status = TASK_SUSPENDED;
  k.deadline = kNoDeadline;
}

void finish_task(int32_t t) {
  TaskRecord& k = task_table[size_t(t)];
  if (k.status == TASK_ACTIVE) unlink(list_of(k.kind), t);
  k.status = TASK_FINISHED;
}

void task_clock_stop(double now) {
  if (task_clock_stopped) return;
  task_clock_stop_time = now;
  task_clock_stopped = true;
}

void task_clock_start(double now) {
  if (task_clock_stopped && task_clock_stop_time >= 0 && task_clock_stop_time < now) {
    double stopped = now - task_clock_stop_time;
    for (TaskRecord& k : task_table) {
      k.earliest += stopped;
      k.deadline += stopped;
    }
  }
  task_clock_stopped = false;
}

void account_yield(double now) {
  TaskRecord& k = task_table[size_t(exec_state.task)];
  if (k.status != TASK_ACTIVE) return;
  if (k.runs_left > 0) --k.runs_left;
  if (k.kind != TASK_REAL_TIME) return;
  // Within one clock reading a burst goes on; the window moves when it is used up.
  if (k.runs_per_burst > 1 && std::fabs(k.start - now) < 0.000001) {
    if (k.runs_left > 0) return;
    k.runs_left = k.runs_per_burst;
  }
  k.earliest = now + k.min_inc;
  k.deadline = now + k.max_inc;
}

int32_t pick_next_task(double& now, double (*wait_until)(double)) {
  // The real-time candidate: earliest deadline, the first in list order among equals.
  int32_t due = -1;
  if (!task_clock_stopped && real_time_head >= 0) {
    due = real_time_head;
    for (int32_t t = task_table[size_t(due)].next; t >= 0; t = task_table[size_t(t)].next)
      if (task_table[size_t(t)].deadline < task_table[size_t(due)].deadline) due = t;
    TaskRecord& current = task_table[size_t(exec_state.task)];
    if (due != exec_state.task || current.runs_left <= 0) {
      if (current.kind == TASK_REAL_TIME) current.runs_left = 0;
      task_table[size_t(due)].runs_left = task_table[size_t(due)].runs_per_burst;
    }
    if (task_table[size_t(due)].earliest <= now) return due;
  }
  // Time-shared turns: the first with runs left; when all are used up, a new round.
  if (time_shared_head >= 0) {
    int32_t last = -1;
    for (int32_t t = time_shared_head; t >= 0; t = task_table[size_t(t)].next) {
      if (task_table[size_t(t)].runs_left > 0) return t;
      last = t;
    }
    for (int32_t t = time_shared_head; t >= 0; t = task_table[size_t(t)].next)
      task_table[size_t(t)].runs_left = task_table[size_t(t)].runs_per_burst;
    return last;
  }
  if (due >= 0) {
    now = wait_until(task_table[size_t(due)].earliest);
    return due;
  }
  // With the clock stopped no real-time task is ever due; rather than waiting for nothing,
  // the head of the real-time list runs at once.
  return real_time_head;
}
