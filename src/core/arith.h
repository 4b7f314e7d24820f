// Operators on atoms and their element-wise extension over sequences.
//
// The executor keeps the all-integer cases inline (the helpers below are inline for that
// purpose and allocate only when a result leaves the integer range); every other operand
// combination goes to binary_op / unary_op, which recurse into sequences and allocate one
// result sequence per level. All results are fresh references (count 1) or integers.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "core/opcodes.h"

// ---- general routines -------------------------------------------------------------------

// a op b for any operands. Opcodes: PLUS MINUS MULTIPLY DIVIDE REMAINDER POWER
// LESS GREATEREQ EQUALS NOTEQ LESSEQ GREATER AND OR XOR AND_BITS OR_BITS XOR_BITS.
// Two atoms go to the operation's atom forms; an atom and a sequence, or two sequences
// of equal length, give a new sequence of the element results.
object binary_op_general(int opcode, object a, object b);

// The same, with the common operations on two atoms inline: called with a constant opcode
// (as the executor's handlers do) the double case compiles to the operation itself.
inline object binary_op(int opcode, object a, object b);

// Both operands atoms (integers or doubles): the integer form for two integers, otherwise
// the double form with the integer converted.
object atom_op(int opcode, object a, object b);

// op x for any operand. Opcodes: UMINUS NOT NOT_BITS SQRT SIN COS TAN ARCTAN LOG FLOOR RAND.
object unary_op_general(int opcode, object x);
inline object unary_op(int opcode, object x);   // common double cases inline

// floor(a / b), floor(a / 2) and a / 2 for any operands (integer pairs included).
object floor_div(object a, object b);
object floor_div2(object a);
object div2(object a);

// Condition value of an atom: false for 0 and 0.0; a sequence is fatal
// ("true/false condition must be an ATOM").
bool is_true(object x);

// The relation of two objects for the executor's conditional jumps: LESS..GREATER opcodes;
// true when the relation holds. Sequences are fatal as for is_true (the relation of
// sequences is a sequence, not a condition).
inline bool relation_holds(int opcode, object a, object b);
bool relation_holds_general(int opcode, object a, object b);

// ---- integer forms (also used by the executor's inline paths) ------------------------------

// Sum or difference of two integers: an integer, or a double outside the integer range.
inline object int_add(int32_t a, int32_t b) {
  int32_t s = a + b;                       // cannot overflow 32 bits: both are 31-bit values
  return (int32_t(uint32_t(s) - 0x40000000u) < 0) ? s : new_double(double(s));
}
inline object int_sub(int32_t a, int32_t b) {
  int32_t s = a - b;
  return (int32_t(uint32_t(s) - 0x40000000u) < 0) ? s : new_double(double(s));
}
inline object int_negate(int32_t a) {
  return a == MININT ? new_double(1073741824.0) : -a;
}

// Product of two integers: a 32-bit multiply inside the safe bands, otherwise a double
// (even when the product would fit).
inline bool int_mul_in_band(int32_t a, int32_t b) {
  auto fits16 = [](int32_t v) { return v >= -32768 && v <= 32767; };
  auto fits8 = [](int32_t v) { return v >= -128 && v <= 127; };
  if (fits16(a)) {
    if (b >= -16383 && b <= 16383) return true;
    if (fits8(a)) return b >= -4194303 && b <= 4194303;
    return fits16(b) && a >= -16383 && a <= 16383;
  }
  return fits8(b) && a >= -4194303 && a <= 4194303;
}
inline object int_multiply(int32_t a, int32_t b) {
  if (int_mul_in_band(a, b)) return a * b;
  return new_double(double(a) * double(b));
}

[[noreturn]] void divide_by_zero();           // "attempt to divide by 0"

// a / b: an integer when b divides a, else the double quotient. The double division
// decides both: for 31-bit operands an inexact quotient is never rounded to a whole number.
inline object int_divide(int32_t a, int32_t b) {
  if (b == 0) divide_by_zero();
  double q = double(a) / double(b);
  int64_t w = int64_t(q);
  if (double(w) == q) return make_int_or_double(w);
  return new_double(q);
}

// Integer forms that can fail or need more work (out of line).
object int_remainder(int32_t a, int32_t b);   // "can't get remainder of a number divided by 0"
object int_power(int32_t a, int32_t b);       // "can't raise 0 to power <= 0"
object int_floor_div(int32_t a, int32_t b);

// ---- doubles ---------------------------------------------------------------------------

// Zero and sign of a double as the operations test them: from the upper 32 bits.
inline uint32_t dbl_high_word(double d) {
  uint64_t bits;
  __builtin_memcpy(&bits, &d, 8);
  return uint32_t(bits >> 32);
}
inline bool dbl_counts_as_zero(double d) { return dbl_high_word(d) == 0; }
inline bool dbl_is_negative(double d) { return (dbl_high_word(d) & 0x80000000u) != 0; }

// floor of a double: an integer when |floor| < 1073741823.0, else a double.
object floor_double(double d);

// ---- inline entries ---------------------------------------------------------------------

// The six relations of two atoms: 1 or 0, or -1 when the opcode is not a relation.
inline int atom_relation(int opcode, double x, double y) {
  switch (opcode) {
    case op::LESS: return x < y;
    case op::GREATER: return x > y;
    case op::LESSEQ: return x <= y;
    case op::GREATEREQ: return x >= y;
    case op::EQUALS: return x == y;
    case op::NOTEQ: return x != y;
    default: return -1;
  }
}

inline object binary_op(int opcode, object a, object b) {
  if (IS_ATOM(a) && IS_ATOM(b) && !(IS_INT(a) && IS_INT(b))) {
    double x = atom_value(a), y = atom_value(b);
    switch (opcode) {
      case op::PLUS: return new_double(x + y);
      case op::MINUS: return new_double(x - y);
      case op::MULTIPLY: return new_double(x * y);
      case op::DIVIDE:
        if (!dbl_counts_as_zero(y)) return new_double(x / y);
        break;                                   // the general routine reports it
      default: {
        int r = atom_relation(opcode, x, y);
        if (r >= 0) return r;
        break;
      }
    }
  }
  return binary_op_general(opcode, a, b);
}

inline bool relation_holds(int opcode, object a, object b) {
  if (IS_ATOM(a) && IS_ATOM(b)) {
    int r = atom_relation(opcode, atom_value(a), atom_value(b));
    if (r >= 0) return r;
  }
  return relation_holds_general(opcode, a, b);
}

inline object unary_op(int opcode, object x) {
  if (IS_DBL(x)) {
    double d = DBL_PTR(x)->value;
    switch (opcode) {
      case op::UMINUS: return new_double(-d);
      case op::SQRT:
        if (!dbl_is_negative(d)) return new_double(__builtin_sqrt(d));
        break;
      default: break;
    }
  }
  return unary_op_general(opcode, x);
}
