// Minimal exits until the full error report is in place.
#include "runtime/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void run_fatal(const char* fmt, ...) {
  std::fflush(stdout);
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  run_exit(1);
}

void run_exit(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}
