#include "platform/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/interrupts.h"
#include "platform/terminal.h"

namespace sig {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t breaks_allowed = 1;
// Taken with one exchange: a press between a read and a reset would be lost.
std::atomic<int> breaks_counted{0};
static_assert(std::atomic<int>::is_always_lock_free);
volatile sig_atomic_t pending = 0;        // the signal that ends the run, 0 while none
volatile sig_atomic_t exiting = 0;
volatile time_t pending_since = 0;        // monotonic seconds of the first request
int wake_pipe[2] = {-1, -1};
bool installed = false;

time_t now_seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec;
}

// Ends the process by signal s with its default action, as the parent should see it.
void raise_by_default(int s) {
  signal(s, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, s);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(s);
}

[[noreturn]] void end_now(int s) {
  term::restore_async();
  if (s == SIGINT) _exit(1);
  raise_by_default(s);
  _exit(128 + s);
}

void on_signal(int s) {
  int saved_errno = errno;
  if (s == SIGINT && !breaks_allowed && !exiting) {
    breaks_counted.fetch_add(1);
    errno = saved_errno;
    return;
  }
  if (pending) {
    // Asked before: either the exit routine is at work, or the run never came back to a
    // stopping point. Give it a second, then end at once.
    if (now_seconds() - pending_since >= 1) end_now(s);
    if (s != SIGINT) pending = s;   // a termination signal outranks Control-C
  } else {
    pending = s;
    pending_since = now_seconds();
  }
  if (!exiting) interrupt_request();
  if (wake_pipe[1] >= 0) {
    ssize_t w = write(wake_pipe[1], "", 1);
    (void)w;
  }
  errno = saved_errno;
}

// Last of the exit routine's steps: a run ended by a termination signal ends the process by
// it, so that the parent sees the signal.
void finish() {
  int s = pending;
  if (s == 0 || s == SIGINT) return;
  std::fflush(nullptr);
  raise_by_default(s);
}

void drain() {
  char b[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], b, sizeof b) > 0) {
  }
}

}  // namespace

void install() {
  if (installed) return;
  installed = true;
  if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  std::atexit(finish);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : kEndSignals) sigaddset(&sa.sa_mask, s);
  sa.sa_flags = SA_RESTART;   // writes and reads in progress go on; the waits below wake up
  for (int s : kEndSignals) sigaction(s, &sa, nullptr);
}

void allow_break(bool on) { breaks_allowed = on ? 1 : 0; }

int take_break_count() { return breaks_counted.exchange(0); }

bool exit_pending() { return pending != 0 && !exiting; }

void exit_started() { exiting = 1; }

int wait_readable(int fd, double seconds, bool report_others) {
  timespec deadline{};
  if (seconds >= 0) {
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    double whole = std::floor(seconds);
    deadline.tv_sec += time_t(whole > 1e9 ? 1e9 : whole);
    deadline.tv_nsec += long((seconds - whole) * 1e9);
    if (deadline.tv_nsec >= 1000000000) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000;
    }
  }
  for (;;) {
    if (exit_pending()) {
      drain();
      if (interrupt_hook) interrupt_hook();
      return -1;
    }
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    timespec left{}, *limit = nullptr;
    if (seconds >= 0) {
      timespec t;
      clock_gettime(CLOCK_MONOTONIC, &t);
      left.tv_sec = deadline.tv_sec - t.tv_sec;
      left.tv_nsec = deadline.tv_nsec - t.tv_nsec;
      if (left.tv_nsec < 0) {
        left.tv_sec -= 1;
        left.tv_nsec += 1000000000;
      }
      if (left.tv_sec < 0) left = {0, 0};
      limit = &left;
    }
    int r = ppoll(p, 2, limit, nullptr);
    if (r < 0) {
      if (errno == EINTR) {
        if (report_others && !exit_pending()) return 2;
        continue;
      }
      return fd >= 0 ? 1 : 0;         // let the caller's read report the fault
    }
    if (p[1].revents) {
      drain();
      continue;
    }
    if (r == 0) return 0;
    if (p[0].revents) return 1;
  }
}

bool pause_for(double seconds) { return wait_readable(-1, seconds) >= 0; }

}  // namespace sig
