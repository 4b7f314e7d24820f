/*
 * Expands the one opcode list twice: into a table indexed by opcode number, and into a
 * compile-time count of its entries.
 */
#include "core/opcodes.h"

const OpInfo op_info[kMaxOpcode + 1] = {
    {"", Shape::INTERNAL, 0, Kind::OBJECT, Emit::NOT_REQUESTED},
#define OP(num, name, shape, len, kind, emit) {#name, Shape::shape, len, Kind::kind, Emit::emit},
    TX_OPCODES
#undef OP
};

// The table must hold exactly opcodes 1..179 in order.
namespace {
constexpr int count_ops() {
  int n = 0, prev = 0;
// A gap or swap, such as 5 then 7, yields -1 and stops the build.
#define OP(num, name, shape, len, kind, emit) if (num != prev + 1) return -1; prev = num; ++n;
  TX_OPCODES
#undef OP
  return n;
}
static_assert(count_ops() == kMaxOpcode, "opcode table must list 1..179 in order");
}  // namespace
