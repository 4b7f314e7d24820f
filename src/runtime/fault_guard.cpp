#include "runtime/fault_guard.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/linear_memory.h"
#include "platform/terminal.h"
#include "runtime/fatal.h"

// Bounds of the interpreter's own machine code, from the linker.
extern "C" const char __executable_start[];
extern "C" const char etext[];

namespace fault_guard {

namespace {

// True when the faulting instruction is the interpreter's own (not the C library's): then
// no stream of this thread is in the middle of an update and the streams can be flushed.
bool fault_in_own_code(void* ctx) {
#if defined(__x86_64__)
  auto pc = reinterpret_cast<const char*>(static_cast<ucontext_t*>(ctx)->uc_mcontext.gregs[REG_RIP]);
  return pc >= __executable_start && pc < etext;
#else
  (void)ctx;
  return false;
#endif
}

Frame* current = nullptr;
volatile sig_atomic_t fault_signal = 0;
bool installed = false;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

void on_fault(int sig, siginfo_t* info, void* ctx) {
  if (!current) {
    if ((sig == SIGSEGV || sig == SIGBUS) && lm::in_reservation(info->si_addr)) {
      // The program rewrote one of its own blocks' words so that an access of ours left
      // the mapping. Its structures cannot be trusted any more: no traceback, and the
      // streams are flushed only when the fault did not come from inside the C library.
      if (fault_in_own_code(ctx)) std::fflush(nullptr);
      term::restore_async();
      static const char text[] = "Runtime error (Traceback unavailable)";
      ssize_t w = write(2, text, sizeof text - 1);
      (void)w;
      _exit(1);
    }
    // Not inside native code: the interpreter's own fault keeps its default outcome.
    signal(sig, SIG_DFL);
    return;
  }
  fault_signal = sig;
  siglongjmp(current->jump, 1);
}

}  // namespace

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

namespace {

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
