// Native code of the program and host memory it names can fault. Code run under a guard
// that faults (segmentation fault, bus error, illegal instruction, arithmetic fault) ends
// the run with a run-time error instead of killing the interpreter: the report is written,
// buffered output flushed and the terminal restored as for any other run-time error.
#pragma once
#include <csetjmp>

namespace fault_guard {

// Installs the fault handler (done at start-up and, at the latest, by the first guard). A
// fault outside guarded code on an address in the linear memory's reservation ends the run
// at once with "Runtime error (Traceback unavailable)" and status 1; any other keeps its
// default outcome.
void install();

struct Frame {
  sigjmp_buf jump;
  Frame* outer;
};

// The innermost guard (null outside guarded code) and what a fault inside it reports.
void push(Frame* f);
void pop(Frame* f);
// Ends the run: "machine fault (<kind>) in <what>".
[[noreturn]] void report(const char* what);

// Runs fn(); a fault inside it is reported as inside `what` (a routine's name, or a
// description of the memory reached). fn must not return through the guard by longjmp or
// exception. A call-back to the program from inside fn lifts the guard while it runs.
template <class F>
void run(const char* what, F&& fn) {
  Frame frame;
  // The handler runs with SA_NODEFER, so the signal mask needs no restoring (no system call
  // on the way in).
  if (sigsetjmp(frame.jump, 0)) {
    pop(&frame);
    report(what);
  }
  push(&frame);
  fn();
  pop(&frame);
}

// Lifts the guards for the duration of a call-back into the program (faults there are the
// interpreter's own), restoring them when it ends.
class Lifted {
 public:
  Lifted();
  ~Lifted();
 private:
  Frame* saved;
};

}  // namespace fault_guard
