// The scheduler's rule on a clock the test controls: bursts, deadlines, time-shared rounds,
// the stopped clock and ids. Records hold integer arguments and never start, so no
// linear memory is involved.
#include <gtest/gtest.h>

#include <vector>

#include "core/exec_state.h"
#include "runtime/task_table.h"

namespace {

constexpr double kPeriod = 1.0 / 18.2;

std::vector<double> waits;
double clock_after_wait = 0;
double record_wait(double t) {
  waits.push_back(t);
  return clock_after_wait > t ? clock_after_wait : t;
}

struct TaskTableTest : ::testing::Test {
  void SetUp() override {
    task_table_reset();
    exec_state.task = 0;
    waits.clear();
    clock_after_wait = 0;
  }
  int32_t task() { return new_task_record(7, 0); }
  // One task_yield of the current task at `now`; returns the task that runs next.
  int32_t yield(double now) {
    account_yield(now);
    int32_t t = pick_next_task(now, record_wait);
    if (t >= 0) {
      task_table[size_t(t)].start = now;
      exec_state.task = t;
    }
    return t;
  }
};

TEST_F(TaskTableTest, RunsPerBurstFollowTheClockPeriod) {
  struct Case { double min; int32_t runs; };
  for (Case c : {Case{0.01, 5}, Case{0.02, 2}, Case{kPeriod / 2, 1}, Case{0.5, 1},
                 Case{1e-9, 1000000000}, Case{0, 1000000000}, Case{1e-6, 54945}}) {
    int32_t t = task();
    schedule_real_time(t, c.min, c.min, 100.0, kPeriod);
    EXPECT_EQ(task_table[size_t(t)].runs_per_burst, c.runs) << "min " << c.min;
  }
}

TEST_F(TaskTableTest, RealTimeBurstWhileTheClockStandsStill) {
  int32_t t = task();
  schedule_real_time(t, 0.01, 0.02, 10.0, kPeriod);
  // The top level yields; the task is due at 10.01 and gets a burst of 5 at one reading.
  EXPECT_EQ(yield(10.01), t);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(yield(10.01), t) << "turn " << k + 2;
  // The burst is used up: its window moves on and the top level gets the turn.
  EXPECT_EQ(yield(10.01), 0);
  EXPECT_DOUBLE_EQ(task_table[size_t(t)].earliest, 10.02);
  EXPECT_DOUBLE_EQ(task_table[size_t(t)].deadline, 10.03);
  // Once the clock has moved every turn moves the window.
  EXPECT_EQ(yield(10.05), t);
  EXPECT_EQ(yield(10.06), 0);
  EXPECT_DOUBLE_EQ(task_table[size_t(t)].earliest, 10.07);
}

TEST_F(TaskTableTest, EarliestDeadlineFirstAndTimeSharedMeanwhile) {
  int32_t late = task(), soon = task(), tie = task(), shared = task();
  schedule_real_time(late, 0.0, 0.5, 1.0, kPeriod);
  schedule_real_time(soon, 0.0, 0.2, 1.0, kPeriod);
  schedule_time_shared(shared, 1);
  EXPECT_EQ(yield(1.0), soon);
  task_table[size_t(soon)].deadline = 1.5;   // as if its next window were later
  schedule_real_time(tie, 0.0, 0.5, 1.0, kPeriod);
  // late and tie share the deadline: the first in list order (the newer) goes first.
  EXPECT_EQ(yield(1.0), tie);
  // Nobody due: the time-shared tasks take their turns, the real-time ones wait.
  for (int32_t t : {late, tie, soon}) schedule_real_time(t, 5.0, 6.0, 1.0, kPeriod);
  std::vector<int32_t> order;
  for (int k = 0; k < 4; ++k) order.push_back(yield(2.0));
  EXPECT_EQ(order, (std::vector<int32_t>{shared, 0, shared, 0}));
  EXPECT_TRUE(waits.empty());
}

TEST_F(TaskTableTest, TimeSharedRoundsGiveEachItsBurst) {
  int32_t a = task(), b = task();
  schedule_time_shared(a, 1);
  schedule_time_shared(b, 3);
  std::vector<int32_t> order;
  for (int k = 0; k < 10; ++k) order.push_back(yield(1.0));
  // List b, a, top; a new round starts with the last (oldest) of the list.
  EXPECT_EQ(order, (std::vector<int32_t>{b, a, 0, b, b, b, a, 0, b, b}));
}

TEST_F(TaskTableTest, OnlyWaitingTasksLeftMeansAWait) {
  int32_t t = task();
  schedule_real_time(t, 2.0, 3.0, 1.0, kPeriod);
  suspend_task(0);
  clock_after_wait = 3.25;
  EXPECT_EQ(yield(1.5), t);
  EXPECT_EQ(waits, (std::vector<double>{3.0}));
  EXPECT_DOUBLE_EQ(task_table[size_t(t)].start, 3.25);
  // The task suspends itself too: nothing can run.
  suspend_task(t);
  EXPECT_EQ(yield(4.0), -1);
}

TEST_F(TaskTableTest, StoppedClockMakesNoRealTimeTaskDue) {
  int32_t t = task();
  schedule_real_time(t, 0.5, 1.0, 1.0, kPeriod);
  task_clock_stop(1.0);
  task_clock_stop(2.0);                 // keeps the first stop time
  EXPECT_EQ(yield(3.0), 0);             // due, but the clock is stopped
  task_clock_start(4.0);
  EXPECT_DOUBLE_EQ(task_table[size_t(t)].earliest, 4.5);
  EXPECT_DOUBLE_EQ(task_table[size_t(t)].deadline, 5.0);
  task_clock_start(6.0);                // running already: nothing moves
  EXPECT_DOUBLE_EQ(task_table[size_t(t)].earliest, 4.5);
  EXPECT_EQ(yield(4.5), t);
  // Stopped clock and no time-shared task: the head of the real-time list runs at once.
  schedule_real_time(t, 30.0, 40.0, 5.0, kPeriod);
  task_clock_stop(5.0);
  suspend_task(0);
  EXPECT_EQ(yield(5.0), t);
  EXPECT_TRUE(waits.empty());
}

TEST_F(TaskTableTest, SchedulingMovesTasksBetweenTheLists) {
  int32_t t = task();
  EXPECT_EQ(task_table[size_t(t)].status, TASK_SUSPENDED);
  schedule_time_shared(t, 2);
  schedule_time_shared(t, 4);           // stays in place, only the burst changes
  EXPECT_EQ(time_shared_head, t);
  EXPECT_EQ(task_table[size_t(t)].next, 0);
  EXPECT_EQ(task_table[size_t(t)].runs_per_burst, 4);
  schedule_real_time(t, 1.0, 2.0, 0.0, kPeriod);
  EXPECT_EQ(time_shared_head, 0);
  EXPECT_EQ(real_time_head, t);
  suspend_task(t);
  EXPECT_EQ(real_time_head, -1);
  EXPECT_EQ(task_table[size_t(t)].deadline, kNoDeadline);
  schedule_real_time(t, 1.0, 2.0, 0.0, kPeriod);
  finish_task(t);
  EXPECT_EQ(real_time_head, -1);
  EXPECT_EQ(task_table[size_t(t)].status, TASK_FINISHED);
}

TEST_F(TaskTableTest, IdsCountUpThenTakeTheSmallestFree) {
  int32_t a = task(), b = task();
  EXPECT_EQ(task_table[size_t(a)].id, 1.0);
  EXPECT_EQ(task_table[size_t(b)].id, 2.0);
  // A finished record is reused; its id is not.
  finish_task(a);
  int32_t c = task();
  EXPECT_EQ(c, a);
  EXPECT_EQ(task_table[size_t(c)].id, 3.0);
  EXPECT_EQ(find_task(1.0), -1);
  // At the end of the counted ids the next id becomes the smallest one no record has.
  next_task_id = 9000000000000000.0 - 1;
  int32_t d = task();
  EXPECT_EQ(task_table[size_t(d)].id, 9000000000000000.0 - 1);
  EXPECT_FALSE(task_ids_wrapped);
  int32_t e = task();
  EXPECT_EQ(task_table[size_t(e)].id, 9000000000000000.0);
  EXPECT_TRUE(task_ids_wrapped);
  EXPECT_EQ(next_task_id, 1.0);
  EXPECT_EQ(task_table[size_t(task())].id, 1.0);
  EXPECT_EQ(task_table[size_t(task())].id, 4.0);   // 2 and 3 are taken
}

}  // namespace
