// Fuzz target: arbitrary bytes compiled as a main file by the whole front end (scanner,
// includes, parser, emitter, program image), nothing run. Every input must end as a
// program image (status 0) or a compile error (status 1); a crash, a sanitizer report, a
// hang, an internal error of the front end or any other status is a finding.
//
// Include files are found only where the input names them: an absolute path, or the
// standard library's include/ (the main file lies in an empty directory of its own).
#include <pthread.h>
#include <stdlib.h>
#include <cstdlib>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/compile_text.h"

namespace {

CompileRequest request;

// The front end recurses once per nesting level of the source; it runs on a stack as large
// as the interpreter's own thread has.
constexpr size_t kStackBytes = size_t(1) << 30;

void* compile_on_thread(void* p) {
  *static_cast<CompileResult*>(p) = compile_text(request);
  return nullptr;
}

CompileResult compile_with_big_stack() {
  CompileResult r{-1, false};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kStackBytes) != 0 ||
      pthread_create(&thread, &attr, compile_on_thread, &r) != 0) {
    std::fputs("fuzz_compile: no thread\n", stderr);
    abort();
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return r;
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
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  request.text.assign(reinterpret_cast<const char*>(data), size);
  const CompileResult r = compile_with_big_stack();
  if (r.internal_error) {
    std::fputs("fuzz_compile: internal error of the front end\n", stderr);
    abort();
  }
  if (r.status != 0 && r.status != 1) {
    std::fprintf(stderr, "fuzz_compile: status %d\n", r.status);
    abort();
  }
  return 0;
}
