// Fuzz target: arbitrary bytes compiled as a main file by the whole front end (scanner,
// includes, parser, emitter, program image), nothing run. Every input must end as a
// program image (status 0) or a compile error (status 1); a crash, a sanitizer report, a
// hang, an internal error of the front end, a damaged heap or any other status is a finding.
//
// Include files are found only where the input names them: an absolute path, or the
// standard library's include/ (the main file lies in an empty directory of its own).
#include <pthread.h>
#include <stdlib.h>
#include <cstdlib>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/heap.h"
#include "driver/compile_text.h"

namespace {

CompileRequest request;

// The front end recurses once per nesting level of the source; it runs on a stack as large
// as the interpreter's own thread has, on one thread that serves every input.
constexpr size_t kStackBytes = size_t(1) << 30;

// Never destroyed: the server still waits on them when the process exits.
std::mutex& lock = *new std::mutex;
std::condition_variable& changed = *new std::condition_variable;
bool input_ready = false, result_ready = false;
CompileResult result;

void* serve(void*) {
  for (;;) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [] { return input_ready; });
    input_ready = false;
    result = compile_text(request);
    result_ready = true;
    changed.notify_all();
  }
  return nullptr;
}

void start_server() {
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kStackBytes) != 0 ||
      pthread_create(&thread, &attr, serve, nullptr) != 0) {
    std::fputs("fuzz_compile: no thread\n", stderr);
    abort();
  }
  pthread_detach(thread);
}

CompileResult compile_with_big_stack() {
  std::unique_lock<std::mutex> hold(lock);
  input_ready = true;
  result_ready = false;
  changed.notify_all();
  changed.wait(hold, [] { return result_ready; });
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Prompts (warnings paging, "Press Enter") read standard input: give them an end at once.
  if (!std::freopen("/dev/null", "r", stdin)) abort();
  unsetenv("TSLINC");
  char dir[] = "/tmp/tx-fuzz-compile-XXXXXX";
  if (!mkdtemp(dir)) abort();
  static std::string made = dir;
  std::atexit([] { rmdir(made.c_str()); });
  request.name = made + "/input.tx";
  const char* install = getenv("TSLDIR");
  request.install_dir = install ? install : TX_SOURCE_DIR;
  request.report = "/dev/null";
  start_server();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  request.text.assign(reinterpret_cast<const char*>(data), size);
  // Both sides of the bilingual messages: inputs of odd length get the Russian texts.
  request.language = size % 2 ? 2 : 1;
  const CompileResult r = compile_with_big_stack();
  if (r.internal_error) {
    std::fputs("fuzz_compile: internal error of the front end\n", stderr);
    abort();
  }
  // The image and the front end's values lie in the linear memory, outside the sanitizer's
  // view: a write past a block shows in the heap's boundary tags.
  if (!heap_check()) {
    std::fputs("fuzz_compile: the heap is damaged\n", stderr);
    abort();
  }
  if (r.status != 0 && r.status != 1) {
    std::fprintf(stderr, "fuzz_compile: status %d\n", r.status);
    abort();
  }
  return 0;
}
