#include "runtime/fault_guard.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/fatal.h"

namespace fault_guard {

namespace {

Frame* current = nullptr;
volatile sig_atomic_t fault_signal = 0;
bool installed = false;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

void on_fault(int sig, siginfo_t*, void*) {
  if (!current) {
    // Not inside native code: the interpreter's own fault keeps its default outcome.
    signal(sig, SIG_DFL);
    return;
  }
  fault_signal = sig;
  siglongjmp(current->jump, 1);
}

void install() {
  if (installed) return;
  installed = true;
  // A separate stack, so that native code that ran out of stack can still be reported.
  static char alt[64 * 1024];
  stack_t st{};
  st.ss_sp = alt;
  st.ss_size = sizeof alt;
  sigaltstack(&st, nullptr);
  struct sigaction sa{};
  sa.sa_sigaction = on_fault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) sigaction(s, &sa, nullptr);
}

const char* kind(int sig) {
  switch (sig) {
    case SIGSEGV: return "segmentation fault";
    case SIGBUS: return "bus error";
    case SIGILL: return "illegal instruction";
    case SIGFPE: return "arithmetic fault";
    default: return "signal";
  }
}

}  // namespace

void push(Frame* f) {
  install();
  f->outer = current;
  current = f;
}

void pop(Frame* f) { current = f->outer; }

void report(const char* what) {
  current = nullptr;
  run_fatal("machine fault (%s) in %s", kind(fault_signal), what);
}

Lifted::Lifted() : saved(current) { current = nullptr; }
Lifted::~Lifted() { current = saved; }

}  // namespace fault_guard
