/*
 * Spot-checks that op_info entries found by opcode carry the expected name, length and operand
 * shape.
 */
#include <gtest/gtest.h>

#include "core/alloc.h"
#include "core/object.h"
#include "core/opcodes.h"

TEST(Opcodes, TableNamesAndShapes) {
  EXPECT_STREQ(op_info[op::LESS].name, "LESS");
  EXPECT_STREQ(op_info[op::MATCH_FROM].name, "MATCH_FROM");
  EXPECT_EQ(op_info[op::FOR].len, 7);
  EXPECT_EQ(op_info[op::ROUTINE_ID].shape, Shape::RID);
}
