// The operation table and the element-wise extension of operators over sequences.
#include "core/arith.h"

#include <cmath>
#include <vector>

#include "core/fatal_entry.h"
#include "core/opcodes.h"
#include "core/random.h"

static inline object make_bool(bool b) { return b ? 1 : 0; }

// A 32-bit word read as a signed number: an integer when in range, else a double.
static inline object word_result(int32_t w) {
  // The word 0xFFFFFFFF arrives here as -1, not 4294967295.
  return IS_INT_VALUE(w) ? object(w) : new_double(double(w));
}

// The limit is strict, so 1073741823.0 itself stays a double. Infinity and NaN fail the comparison
// too and are kept as doubles, which avoids an undefined conversion to object.
object floor_double(double d) {
  double f = std::floor(d);
  if (std::fabs(f) < 1073741823.0) return object(f);
  return new_double(f);
}

// ---- integer forms ----------------------------------------------------------------------

void divide_by_zero() { run_fatal("attempt to divide by 0"); }

object int_remainder(int32_t a, int32_t b) {
  // Must come before the % below, which is undefined for a zero divisor.
  if (b == 0) run_fatal("can't get remainder of a number divided by 0");
  // -7 and 3 give -1, and 7 and -3 give 1.
  return a % b;          // truncating: the sign of the dividend
}

// The math library's failures: an infinite result from finite arguments is an overflow, a
// result that is not a number from arguments that are numbers a domain error; both go to
// the math error handler.
static double math_checked(double r, double a, double b = 0) {
  // One-argument callers leave b at 0, which is finite and so does not affect the tests.
  // sin(infinity) is NaN from a non-NaN argument and reports 1; an infinite result from an
  // infinite operand passes through unreported.
  if (std::isfinite(r)) return r;
  if (std::isnan(r)) {
    if (!std::isnan(a) && !std::isnan(b)) math_error(1);
  } else if (std::isfinite(a) && std::isfinite(b)) {
    math_error(3);
  }
  return r;
}

object int_power(int32_t a, int32_t b) {
  // Exact powers of two by shifting, up to 2^29 = 536870912. An exponent of 30 or more goes on to
  // std::pow.
  if (a == 2 && b >= 0 && b <= 29) return object(1) << b;
  // Tested before the b == 0 case, so that 0 to the power 0 is an error and not 1.
  if (a == 0 && b <= 0) run_fatal("can't raise 0 to power <= 0");
  if (b == 0) return 1;
  // The bounds keep the repeated product inside 32 bits: the largest, 178^4, is 1003875856. Larger
  // bases or exponents, and negative exponents, use std::pow, so 3^5 takes the double route
  // although 243 is small.
  if (b >= 1 && b <= 4 && a >= -178 && a <= 178) {
    int32_t p = a;
    for (int32_t k = 1; k < b; ++k) p *= a;
    return p;
  }
  return new_double(math_checked(std::pow(double(a), double(b)), a, b));
}

object int_floor_div(int32_t a, int32_t b) {
  if (b == 0) run_fatal("attempt to divide by 0");
  // Truncation equals floor when neither operand is negative, so integer division is enough.
  if (b >= 1 && a >= 0) return a / b;
  // Signs can differ here, and integer division would round towards zero: -7 by 2 must give
  // floor(-3.5) = -4, not -3.
  double f = std::floor(double(a) / double(b));
  // Dividing the lowest integer by -1 can leave the integer range, in which case the quotient
  // stays a double.
  if (f >= MININT_DBL && f <= MAXINT_DBL) return object(f);
  return new_double(f);
}

// ---- double forms -----------------------------------------------------------------------

static object dbl_divide(double a, double b) {
  if (dbl_counts_as_zero(b)) run_fatal("attempt to divide by 0");
  return new_double(a / b);
}
static object dbl_remainder(double a, double b) {
  if (dbl_counts_as_zero(b)) run_fatal("can't get remainder of a number divided by 0");
  // fmod keeps the sign of the dividend, matching the integer form: -7.5 and 2 give -1.5.
  return new_double(std::fmod(a, b));
}
static object dbl_power(double a, double b) {
  if (dbl_counts_as_zero(a) && (dbl_counts_as_zero(b) || dbl_is_negative(b)))
    run_fatal("can't raise 0 to power <= 0");
  // floor(b) != b detects a fractional exponent. -2 to the power 3 is allowed, -2 to the power 0.5
  // is not.
  if (dbl_is_negative(a) && std::floor(b) != b)
    run_fatal("can't raise negative number to non-integer power");
  return new_double(math_checked(std::pow(a, b), a, b));
}

// Bitwise operands: within -2147483648.0 .. 4294967295.0, truncated to a 32-bit word.
static uint32_t bits_of(double d) {
  // Written as a negated range test so that NaN, which fails both comparisons, is rejected as
  // well.
  if (!(d >= -2147483648.0 && d <= 4294967295.0))
    run_fatal("bitwise operations are limited to 32-bit numbers");
  // Goes through int64_t because converting a negative double straight to uint32_t is undefined.
  // -1.0 and 4294967295.0 both become 0xFFFFFFFF.
  return uint32_t(int64_t(d));
}

// ---- the operation table ----------------------------------------------------------------

using IntForm = object (*)(object a, object b);
using DblForm = object (*)(const double* a, const double* b);

// The two versions of one operator: int_form runs when both operands are integers, dbl_form on
// operands already widened to double.
struct OpForms {
  IntForm int_form;
  DblForm dbl_form;
};

// Fills the table entries of opcodes that are not operators, so a lookup yields a callable
// function and the result is NOVALUE.
static object no_int_form(object, object) { return NOVALUE; }
static object no_dbl_form(const double*, const double*) { return NOVALUE; }

// Single-argument operations ignore their second operand.
static object i_plus(object a, object b) { return int_add(a, b); }
static object i_minus(object a, object b) { return int_sub(a, b); }
static object i_multiply(object a, object b) { return int_multiply(a, b); }
static object i_divide(object a, object b) { return int_divide(a, b); }
static object i_remainder(object a, object b) { return int_remainder(a, b); }
static object i_power(object a, object b) { return int_power(a, b); }
static object i_uminus(object a, object) { return int_negate(a); }
static object i_less(object a, object b) { return make_bool(a < b); }
static object i_greatereq(object a, object b) { return make_bool(a >= b); }
static object i_equals(object a, object b) { return make_bool(a == b); }
static object i_noteq(object a, object b) { return make_bool(a != b); }
static object i_lesseq(object a, object b) { return make_bool(a <= b); }
static object i_greater(object a, object b) { return make_bool(a > b); }
static object i_not(object a, object) { return make_bool(a == 0); }
static object i_and(object a, object b) { return make_bool(a != 0 && b != 0); }
static object i_or(object a, object b) { return make_bool(a != 0 || b != 0); }
static object i_xor(object a, object b) { return make_bool((a != 0) != (b != 0)); }
static object i_and_bits(object a, object b) { return a & b; }
static object i_or_bits(object a, object b) { return a | b; }
static object i_xor_bits(object a, object b) { return a ^ b; }
static object i_not_bits(object a, object) { return ~a; }
static object i_sqrt(object a, object) {
  if (a < 0) run_fatal("attempt to take square root of a negative number");
  return new_double(std::sqrt(double(a)));
}
static object i_sin(object a, object) { return new_double(std::sin(double(a))); }
static object i_cos(object a, object) { return new_double(std::cos(double(a))); }
static object i_tan(object a, object) { return new_double(std::tan(double(a))); }
static object i_arctan(object a, object) { return new_double(std::atan(double(a))); }
static object i_log(object a, object) {
  if (a <= 0) run_fatal("may only take log of a positive number");
  return new_double(std::log(double(a)));
}
static object i_floor(object a, object) { return a; }
static object i_rand(object a, object) {
  if (a < 1) run_fatal("argument to rand must be >= 1");
  // The remainder lies in 0 .. a-1, so adding 1 gives 1 .. a. The unsigned divisor keeps it from
  // being negative.
  return object(next_random() % uint32_t(a)) + 1;
}

static object d_plus(const double* a, const double* b) { return new_double(*a + *b); }
static object d_minus(const double* a, const double* b) { return new_double(*a - *b); }
static object d_multiply(const double* a, const double* b) { return new_double(*a * *b); }
static object d_divide(const double* a, const double* b) { return dbl_divide(*a, *b); }
static object d_remainder(const double* a, const double* b) { return dbl_remainder(*a, *b); }
static object d_power(const double* a, const double* b) { return dbl_power(*a, *b); }
static object d_uminus(const double* a, const double*) { return new_double(-*a); }
static object d_less(const double* a, const double* b) { return make_bool(*a < *b); }
static object d_greatereq(const double* a, const double* b) { return make_bool(*a >= *b); }
static object d_equals(const double* a, const double* b) { return make_bool(*a == *b); }
static object d_noteq(const double* a, const double* b) { return make_bool(*a != *b); }
static object d_lesseq(const double* a, const double* b) { return make_bool(*a <= *b); }
static object d_greater(const double* a, const double* b) { return make_bool(*a > *b); }
static object d_not(const double* a, const double*) { return make_bool(dbl_counts_as_zero(*a)); }
static object d_and(const double* a, const double* b) {
  return make_bool(!dbl_counts_as_zero(*a) && !dbl_counts_as_zero(*b));
}
static object d_or(const double* a, const double* b) {
  return make_bool(!dbl_counts_as_zero(*a) || !dbl_counts_as_zero(*b));
}
// Each side is reduced to a truth value first, so 2.5 and 7.0 count as equal and give 0.
static object d_xor(const double* a, const double* b) {
  return make_bool(!dbl_counts_as_zero(*a) != !dbl_counts_as_zero(*b));
}
// Both operands are range-checked before they are combined. The result is read as signed:
// 4294967295.0 and itself give the word 0xFFFFFFFF, returned as -1.
static object d_and_bits(const double* a, const double* b) {
  uint32_t x = bits_of(*a), y = bits_of(*b);
  return word_result(int32_t(x & y));
}
static object d_or_bits(const double* a, const double* b) {
  uint32_t x = bits_of(*a), y = bits_of(*b);
  return word_result(int32_t(x | y));
}
static object d_xor_bits(const double* a, const double* b) {
  uint32_t x = bits_of(*a), y = bits_of(*b);
  return word_result(int32_t(x ^ y));
}
static object d_not_bits(const double* a, const double*) { return word_result(int32_t(~bits_of(*a))); }
static object d_sqrt(const double* a, const double*) {
  if (dbl_is_negative(*a))
    run_fatal("attempt to take square root of a negative number");
  return new_double(std::sqrt(*a));
}
// Unlike the integer form, the argument may be infinite or NaN, so the result goes through
// math_checked.
static object d_sin(const double* a, const double*) { return new_double(math_checked(std::sin(*a), *a)); }
static object d_cos(const double* a, const double*) { return new_double(math_checked(std::cos(*a), *a)); }
static object d_tan(const double* a, const double*) { return new_double(math_checked(std::tan(*a), *a)); }
static object d_arctan(const double* a, const double*) { return new_double(math_checked(std::atan(*a), *a)); }
static object d_log(const double* a, const double*) {
  if (dbl_counts_as_zero(*a) || dbl_is_negative(*a)) run_fatal("may only take log of a positive number");
  return new_double(std::log(*a));
}
static object d_floor(const double* a, const double*) { return floor_double(*a); }
static object d_rand(const double* a, const double*) {
  // Negated so that NaN is refused too. The upper limit below keeps the uint32_t conversion
  // defined, and the conversion drops the fraction: 6.9 draws from 1 .. 6.
  if (!(*a >= 1.0)) run_fatal("argument to rand must be >= 1");
  if (*a > 1073741823.0) run_fatal("argument to rand must be <= 1073741823");
  uint32_t x = uint32_t(*a);
  return object(next_random() % x) + 1;
}

static OpForms op_table[kMaxOpcode + 1];

// Gives every entry the NOVALUE pair first, then overwrites those of the real operators. A new
// operator needs both its forms and a line here.
static bool build_table() {
  for (auto& e : op_table) e = {no_int_form, no_dbl_form};
  auto set = [](int opc, IntForm i, DblForm d) { op_table[opc] = {i, d}; };
  set(op::PLUS, i_plus, d_plus);
  set(op::MINUS, i_minus, d_minus);
  set(op::MULTIPLY, i_multiply, d_multiply);
  set(op::DIVIDE, i_divide, d_divide);
  set(op::REMAINDER, i_remainder, d_remainder);
  set(op::POWER, i_power, d_power);
  set(op::UMINUS, i_uminus, d_uminus);
  set(op::LESS, i_less, d_less);
  set(op::GREATEREQ, i_greatereq, d_greatereq);
  set(op::EQUALS, i_equals, d_equals);
  set(op::NOTEQ, i_noteq, d_noteq);
  set(op::LESSEQ, i_lesseq, d_lesseq);
  set(op::GREATER, i_greater, d_greater);
  set(op::NOT, i_not, d_not);
  set(op::AND, i_and, d_and);
  set(op::OR, i_or, d_or);
  set(op::XOR, i_xor, d_xor);
  set(op::AND_BITS, i_and_bits, d_and_bits);
  set(op::OR_BITS, i_or_bits, d_or_bits);
  set(op::XOR_BITS, i_xor_bits, d_xor_bits);
  set(op::NOT_BITS, i_not_bits, d_not_bits);
  set(op::SQRT, i_sqrt, d_sqrt);
  set(op::SIN, i_sin, d_sin);
  set(op::COS, i_cos, d_cos);
  set(op::TAN, i_tan, d_tan);
  set(op::ARCTAN, i_arctan, d_arctan);
  set(op::LOG, i_log, d_log);
  set(op::FLOOR, i_floor, d_floor);
  set(op::RAND, i_rand, d_rand);
  return true;
}
// Initialising this constant is what fills op_table. That happens during static initialisation, so
// initialisers in other source files must not count on the operators.
static const bool table_ready = build_table();

static inline const OpForms& forms(int opc) {
  (void)table_ready;
  // An opcode outside the table reads entry 0 instead of memory beyond the array.
  return op_table[(opc >= 0 && opc <= kMaxOpcode) ? opc : 0];
}

// ---- general routines -------------------------------------------------------------------

object atom_op(int opcode, object a, object b) {
  // Two integers use the integer form; if either is a double, both are widened, so 1 + 0.5 is
  // computed as 1.0 + 0.5. Neither operand may be a sequence: callers sort those out first.
  if (IS_INT(a) && IS_INT(b)) return forms(opcode).int_form(a, b);
  double x = atom_value(a), y = atom_value(b);
  // The common double operations directly; the rest through the table.
  switch (opcode) {
    case op::PLUS: return new_double(x + y);
    case op::MINUS: return new_double(x - y);
    case op::MULTIPLY: return new_double(x * y);
    case op::DIVIDE: return dbl_divide(x, y);
    case op::LESS: return make_bool(x < y);
    case op::GREATER: return make_bool(x > y);
    case op::LESSEQ: return make_bool(x <= y);
    case op::GREATEREQ: return make_bool(x >= y);
    case op::EQUALS: return make_bool(x == y);
    case op::NOTEQ: return make_bool(x != y);
    default: return forms(opcode).dbl_form(&x, &y);
  }
}

// Element-wise operations walk nested sequences with an explicit stack of levels, so that
// nesting depth costs no machine stack.
namespace {
struct Level {
  object a, b;          // the operands of this level (b is 0 for single-operand operations)
  uint32_t result;      // the result block being filled
  // i is also the 1-based index of the element in hand. While a nested level is being worked on,
  // it names the slot in this level that waits for the nested result.
  int32_t i, n;         // elements done, elements in all
  bool sa, sb;          // which operands are sequences
};
std::vector<Level> levels;   // shared; every walk works above the depth it started at
}  // namespace

// Starts a level for operands of which at least one is a sequence. Two sequences must have equal
// lengths, so {1,2} with {3,4,5} is fatal; a lone atom is paired with each element of the other
// side.
static Level open_level(object a, object b) {
  Level v{a, b, 0, 0, 0, IS_SEQ(a), IS_SEQ(b)};
  if (v.sa && v.sb) {
    int32_t la = SEQ_PTR(a)->length, lb = SEQ_PTR(b)->length;
    if (la != lb) run_fatal("sequence lengths are not the same (%ld != %ld)", long(la), long(lb));
    v.n = la;
  } else {
    v.n = v.sa ? SEQ_PTR(a)->length : SEQ_PTR(b)->length;
  }
  v.result = off_of(new_sequence(v.n));
  return v;
}

// a op b (or op a when unary, b then being 0) where a or b is a sequence.
static object elementwise(int opcode, object a, object b, bool unary) {
  const OpForms& f = forms(opcode);
  // Remembers the depth at entry, so the walk stops at its own first level and leaves any levels
  // below it alone.
  const size_t base = levels.size();
  levels.push_back(open_level(a, b));
  for (;;) {
    // Fetched again on each round because push_back may move the vector's storage and leave older
    // references dangling. For the same reason x and y are local copies, still usable when the
    // next level is pushed.
    Level& v = levels.back();
    object* out = elems(at<SeqBlock>(v.result));
    object x = 0, y = 0;
    bool descend = false;
    while (v.i < v.n) {
      // Advanced before the element is computed, so that after a descent the loop resumes with the
      // next element instead of repeating this one.
      int32_t k = ++v.i;
      x = v.sa ? elems(SEQ_PTR(v.a))[k] : v.a;
      y = v.sb ? elems(SEQ_PTR(v.b))[k] : v.b;
      if (IS_INT(x) && IS_INT(y)) {
        out[k] = f.int_form(x, y);
      } else if (!IS_SEQ(x) && !IS_SEQ(y)) {
        // For a unary operator y is the dummy 0, so x must be the double. Its address is passed
        // twice because the second operand is ignored.
        if (unary) {
          double d = DBL_PTR(x)->value;
          out[k] = f.dbl_form(&d, &d);
        } else {
          out[k] = atom_op(opcode, x, y);
        }
      } else {
        descend = true;
        break;
      }
    }
    if (descend) {
      // One of x and y may be an atom, which then spreads over the nested sequence. {1,{2,3}} + 10
      // stores 11 in slot 1, opens a level for {2,3} and 10 that yields {12,13}, and puts that in
      // slot 2.
      levels.push_back(open_level(x, y));
      continue;
    }
    // Reached when all elements are done, at once for an empty sequence, whose result is an empty
    // sequence.
    object done = make_sequence_ref(at<SeqBlock>(v.result));
    levels.pop_back();
    if (levels.size() == base) return done;
    Level& parent = levels.back();
    // parent.i still holds the index at which the parent descended.
    elems(at<SeqBlock>(parent.result))[parent.i] = done;
  }
}

object unary_op_general(int opcode, object x) {
  const OpForms& f = forms(opcode);
  // The 0 only fills the unused second parameter.
  if (IS_INT(x)) return f.int_form(x, 0);
  if (!IS_SEQ(x)) {
    double d = DBL_PTR(x)->value;
    return f.dbl_form(&d, &d);
  }
  return elementwise(opcode, x, 0, true);
}

object binary_op_general(int opcode, object a, object b) {
  if (!IS_SEQ(a) && !IS_SEQ(b)) return atom_op(opcode, a, b);
  return elementwise(opcode, a, b, false);
}

object floor_div(object a, object b) {
  if (IS_INT(a) && IS_INT(b)) return int_floor_div(a, b);
  // The quotient is an intermediate object owned here, so it is released once floored. {7,9} by 2
  // gives {3.5,4.5}, then {3,4}.
  object q = binary_op(op::DIVIDE, a, b);
  object r = unary_op(op::FLOOR, q);
  release(q);
  return r;
}

object floor_div2(object a) {
  // The arithmetic shift rounds down: -7 gives -4, the same as floor(-3.5).
  if (IS_INT(a)) return a >> 1;
  return floor_div(a, 2);
}

object div2(object a) {
  // The low bit marks odd values, negative ones included, so -7 becomes -3.5 while -8 is halved
  // exactly to -4.
  if (IS_INT(a)) return (a & 1) ? new_double(double(a) / 2.0) : (a >> 1);
  return binary_op(op::DIVIDE, a, 2);
}

bool is_true(object x) {
  if (IS_INT(x)) return x != 0;
  // A sequence has no truth value. condition_error must not return, since the line below reads x
  // as a double.
  if (IS_SEQ(x)) condition_error();
  return DBL_PTR(x)->value != 0.0;
}

// Computes the relation as an object, tests it and releases it. If either operand is a sequence,
// the result is a sequence too and is_true raises the condition error.
bool relation_holds_general(int opcode, object a, object b) {
  object r = binary_op_general(opcode, a, b);
  bool t = is_true(r);
  release(r);
  return t;
}
