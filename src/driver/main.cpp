// The interpreter runs on a thread with a large stack: deeply nested values and programs
// recurse far deeper than a default process stack allows. The stack is reserved, and the
// host commits its pages only as they are used.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>

#include "driver/startup.h"
#include "runtime/fatal.h"


namespace {

constexpr size_t kStackBytes = size_t(1) << 30;

struct Args {
  int argc;
  char** argv;
  int status;
};

// No exception leaves the interpreter: storage that cannot be had anywhere (the front end's
// own, or a size no block can have) ends the run with the out-of-memory error.
int guarded_main(int argc, char** argv) {
  try {
    return tx_main(argc, argv);
  } catch (const std::exception&) {
    run_fatal("Your program has run out of memory.\nOne moment please...");
  }
}

void* run(void* p) {
  // Signals (Control-C) are taken on this thread, which owns every stream and the exit path.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_UNBLOCK, &all, nullptr);
  Args* a = static_cast<Args*>(p);
  a->status = guarded_main(a->argc, a->argv);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  Args args{argc, argv, 0};
  pthread_attr_t attr;
  pthread_t thread;
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  if (pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, kStackBytes) == 0 &&
      pthread_create(&thread, &attr, run, &args) == 0) {
    pthread_join(thread, nullptr);
    return args.status;
  }
  // No thread: run on the process stack.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return guarded_main(argc, argv);
}
