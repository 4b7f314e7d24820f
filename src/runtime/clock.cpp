#include "runtime/clock.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "runtime/fatal.h"

namespace {

const auto start_time = std::chrono::steady_clock::now();

// The shortest period the host timer is asked for. Faster rates count several ticks per
// signal, so that time() keeps the rate's arithmetic without a flood of signals.
constexpr double kMinSignalPeriod = 1e-3;

double scheduler_period = 1.0 / kNormalTickRate;
double fast_period = 0.0;    // seconds per tick while a fast rate is set, else 0
double base_time = 0.0;      // time() when the fast rate was set
// Added to the process clock at the normal rate so that time() continues from where a fast
// rate left it.
double clock_offset = 0.0;

// Shared with the signal handler: written only while the timer is disarmed, except ticks.
std::atomic<uint64_t> ticks{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free);
volatile uint32_t ticks_per_signal = 1;
void (*volatile tick_hook)() = nullptr;

timer_t host_timer;
bool timer_made = false;

// Whole milliseconds since start-up, in seconds: within one millisecond the clock stands
// still, which is what lets a real-time task run its burst of turns.
double process_clock() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_time);
  return double(ms.count()) / 1000.0;
}

void on_timer_signal(int) {
  int saved_errno = errno;
  // Signals the process could not take in time still count as ticks.
  int missed = timer_getoverrun(host_timer);
  ticks.fetch_add(uint64_t(ticks_per_signal) * (1 + uint64_t(missed > 0 ? missed : 0)),
                  std::memory_order_relaxed);
  if (void (*hook)() = tick_hook) hook();
  errno = saved_errno;
}

// The wall clock drives the timer: time() must go on while the program sleeps or waits for
// input, and a time profile then charges waiting to the statement that waits.
bool make_timer() {
  if (timer_made) return true;
  struct sigaction sa {};
  sa.sa_handler = on_timer_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  if (sigaction(SIGALRM, &sa, nullptr) != 0) return false;
  sigevent ev{};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGALRM;
  if (timer_create(CLOCK_MONOTONIC, &ev, &host_timer) != 0) return false;
  timer_made = true;
  return true;
}

void arm_timer(double seconds) {
  long long ns = std::llround(seconds * 1e9);
  itimerspec spec{};
  spec.it_interval.tv_sec = time_t(ns / 1000000000);
  spec.it_interval.tv_nsec = long(ns % 1000000000);
  spec.it_value = spec.it_interval;
  timer_settime(host_timer, 0, &spec, nullptr);
}

void disarm_timer() {
  itimerspec off{};
  if (timer_made) timer_settime(host_timer, 0, &off, nullptr);
}

void restore_at_exit() { clock_set_rate(0); }

}  // namespace

double clock_period() { return scheduler_period; }

double clock_time() {
  if (fast_period > 0) return double(ticks.load(std::memory_order_relaxed)) * fast_period + base_time;
  return process_clock() + clock_offset;
}

uint64_t clock_ticks() { return fast_period > 0 ? ticks.load(std::memory_order_relaxed) : 0; }

void clock_set_rate(double rate) {
  if (fast_period > 0) {
    double now = clock_time();
    disarm_timer();
    clock_offset = now - process_clock();
    fast_period = 0;
  }
  scheduler_period = 1.0 / kNormalTickRate;
  if (rate == 0) return;
  scheduler_period = 1.0 / rate;
  base_time = clock_time();
  ticks.store(0, std::memory_order_relaxed);
  // The period a whole divisor of the timer chip's input gives.
  double divisor = std::max(1.0, std::round(kTimerInputHz / rate));
  double period = divisor / kTimerInputHz;
  clock_restore_hook = restore_at_exit;
  if (!make_timer()) return;
  uint32_t per_signal = period >= kMinSignalPeriod ? 1 : uint32_t(std::ceil(kMinSignalPeriod / period));
  ticks_per_signal = per_signal;
  fast_period = period;
  arm_timer(period * per_signal);
}

void set_tick_hook(void (*hook)()) { tick_hook = hook; }

object tick_rate(object rate) {
  if (IS_SEQ(rate)) run_fatal("bad argument to tick_rate()");
  double r = atom_value(rate);
  if (r != 0 && !(r >= 18.3 && r <= kTimerInputHz)) run_fatal("bad argument to tick_rate()");
  clock_set_rate(r);
  return 1;
}
