#include <gtest/gtest.h>

#include <chrono>

#include "runtime/clock.h"

namespace {

// Reads time() in a busy loop for `seconds` of real time; false if it ever went back.
bool watch_time(double seconds, double& last) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  bool forward = true;
  while (std::chrono::steady_clock::now() < until) {
    double t = clock_time();
    if (t < last) forward = false;
    last = t;
  }
  return forward;
}

TEST(Clock, SchedulerPeriodFollowsTheRate) {
  EXPECT_DOUBLE_EQ(clock_period(), 1 / 18.2);
  clock_set_rate(1000);
  EXPECT_DOUBLE_EQ(clock_period(), 0.001);
  clock_set_rate(18.3);
  EXPECT_DOUBLE_EQ(clock_period(), 1 / 18.3);
  clock_set_rate(0);
  EXPECT_DOUBLE_EQ(clock_period(), 1 / 18.2);
  EXPECT_EQ(clock_ticks(), 0u);
}

TEST(Clock, TimeNeverGoesBackAcrossRateChanges) {
  double last = clock_time();
  const double rates[] = {1000, 0, 18.3, kTimerInputHz, 1000, 0, 0};
  for (double r : rates) {
    clock_set_rate(r);
    EXPECT_TRUE(watch_time(0.03, last)) << "rate " << r;
  }
}

// At a fast rate time() is counted ticks: it moves on, yet never runs ahead of real time
// by more than a tick.
TEST(Clock, FastRateCountsTicks) {
  for (double r : {1000.0, kTimerInputHz}) {
    clock_set_rate(r);
    auto start = std::chrono::steady_clock::now();
    double t0 = clock_time();
    double last = t0;
    watch_time(0.1, last);
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double t1 = clock_time();
    EXPECT_GT(clock_ticks(), 0u) << "rate " << r;
    EXPECT_GT(t1, t0) << "rate " << r;
    EXPECT_LE(t1 - t0, real + 1 / r + 1e-3) << "rate " << r;
    clock_set_rate(0);
  }
}

}  // namespace
