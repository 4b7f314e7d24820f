// Small helpers for tests that build and inspect values directly.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include <unistd.h>

#include "core/alloc.h"
#include "core/exec_state.h"
#include "core/object.h"
#include "runtime/fatal.h"

namespace valtest {

// A sequence of the given elements; the caller's references move into it.
inline object S(std::initializer_list<object> items) {
  SeqBlock* s = new_sequence(int32_t(items.size()));
  int32_t i = 1;
  for (object x : items) elems(s)[i++] = x;
  return make_sequence_ref(s);
}
// The integers from, from + 1, ... as a sequence of n elements.
inline object Range(int from, int n) {
  SeqBlock* s = new_sequence(n);
  for (int i = 1; i <= n; i++) elems(s)[i] = from + i - 1;
  return make_sequence_ref(s);
}
inline object D(double d) { return new_double(d); }
inline object T(const char* text) { return new_string(text); }

// Integers as "7", doubles as "7.0" or "%.10g", sequences as "{a,b}".
inline std::string show(object x) {
  char buf[64];
  if (IS_INT(x)) return std::to_string(x);
  if (x == NOVALUE) return "NOVALUE";
  if (IS_DBL(x)) {
    double d = DBL_PTR(x)->value;
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
      std::snprintf(buf, sizeof buf, "%.1f", d);
    else
      std::snprintf(buf, sizeof buf, "%.10g", d);
    return buf;
  }
  std::string r = "{";
  SeqBlock* s = SEQ_PTR(x);
  for (int32_t i = 1; i <= s->length; ++i) {
    if (i > 1) r += ",";
    r += show(elems(s)[i]);
  }
  return r + "}";
}

// A private directory where the fatal-error path writes its report (other tests may leave
// the working directory somewhere else).
inline const std::string& report_dir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/tx_ops_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

// The contents of the error report file, or "" when there is none.
inline std::string error_file_text() {
  std::string r;
  if (FILE* f = std::fopen((report_dir() + "/tx.err").c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) r.append(buf, n);
    std::fclose(f);
  }
  return r;
}

// Runs f in a fresh scratch directory (a failing run writes its error file there, not into
// the tree) and ends the process; for the child of a death test.
template <class F>
[[noreturn]] void in_scratch(F f) {
  static char dir[] = "/tmp/tx-scratch-XXXXXX";
  if (mkdtemp(dir) && chdir(dir) == 0) {
    std::atexit([] { std::filesystem::remove_all(dir); });
    f();
  }
  std::exit(3);
}

// Runs in the child of a death test: the plain report, written into report_dir().
inline void prepare_fatal_child() {
  if (chdir(report_dir().c_str()) != 0) std::exit(99);
  executing = false;
  set_error_file_name(new_string("tx.err"));
}

}  // namespace valtest

using valtest::D;
using valtest::S;
using valtest::T;
using valtest::error_file_text;
using valtest::show;

// The statement ends the run with status 1, reporting exactly the message.
#define EXPECT_FATAL(stmt, msg)                                                       \
  do {                                                                                \
    std::remove((valtest::report_dir() + "/tx.err").c_str());                         \
    EXPECT_EXIT({ valtest::prepare_fatal_child(); stmt; },                            \
                ::testing::ExitedWithCode(1), "");                                    \
    EXPECT_EQ(error_file_text(), std::string("Fatal run-time error:\n") + (msg) + "\n"); \
  } while (0)

namespace valtest {
class ValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_init();
  }
};
}  // namespace valtest
using valtest::ValueTest;
