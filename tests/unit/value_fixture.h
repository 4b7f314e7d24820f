// Small helpers for tests that build and inspect values directly.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/alloc.h"
#include "core/object.h"

// A sequence of the given elements; the caller's references move into it.
inline object S(std::initializer_list<object> items) {
  SeqBlock* s = new_sequence(int32_t(items.size()));
  int32_t i = 1;
  for (object x : items) elems(s)[i++] = x;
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

// The contents of the error report file, or "" when there is none.
inline std::string error_file_text() {
  std::string r;
  if (FILE* f = std::fopen("tx.err", "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) r.append(buf, n);
    std::fclose(f);
  }
  return r;
}

// The statement ends the run with status 1, reporting exactly the message.
#define EXPECT_FATAL(stmt, msg)                                                       \
  do {                                                                                \
    std::remove("tx.err");                                                            \
    EXPECT_EXIT(stmt, ::testing::ExitedWithCode(1), "");                              \
    EXPECT_EQ(error_file_text(), std::string("Fatal run-time error:\n") + (msg) + "\n"); \
  } while (0)

class ValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_init();
  }
};
