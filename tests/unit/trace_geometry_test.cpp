#include <gtest/gtest.h>

#include "runtime/trace_screen.h"

namespace {

// The display's parts for several screen sizes, the caps of 7 slot rows and 6 slot columns
// included.
TEST(TraceGeometry, FromScreenSize) {
  struct {
    int rows, cols;
    int var_rows, var_cols, slots, source_rows, prompt_row;
  } cases[] = {
      {25, 80, 4, 4, 16, 19, 21},  {40, 100, 6, 5, 30, 32, 34}, {24, 80, 3, 4, 12, 19, 21},
      {50, 132, 7, 6, 42, 41, 43}, {60, 200, 7, 6, 42, 51, 53}, {12, 40, 1, 2, 2, 9, 11},
  };
  for (const auto& c : cases) {
    TraceGeometry g = trace_geometry(c.rows, c.cols);
    EXPECT_EQ(g.var_rows, c.var_rows) << c.rows << "x" << c.cols;
    EXPECT_EQ(g.var_cols, c.var_cols) << c.rows << "x" << c.cols;
    EXPECT_EQ(g.slots, c.slots) << c.rows << "x" << c.cols;
    EXPECT_EQ(g.source_rows, c.source_rows) << c.rows << "x" << c.cols;
    EXPECT_EQ(g.prompt_row, c.prompt_row) << c.rows << "x" << c.cols;
  }
}

}  // namespace
