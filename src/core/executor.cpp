// The dispatch loop. Operands are linear-memory offsets of symbol records (whose first word
// is the value) or of code words; `B` holds the linear-memory base so that an operand costs
// one add. Integer cases are done inline; everything else goes to the general routines.
#include "core/executor.h"

#include <cstring>

#include "core/arith.h"
#include "core/call_stack.h"
#include "core/compare.h"
#include "core/exec_frames.h"
#include "core/exec_services.h"
#include "core/exec_state.h"
#include "core/opcodes.h"
#include "core/random.h"
#include "core/seqops.h"
#include "core/slices.h"
#include "core/subscripts.h"
#include "runtime/fatal.h"

namespace {

// The traced-line part of STARTLINE: history, trace file, skip target and the trace screen.
void traced_line(int32_t n) {
  current_traced_line = n;
  if (file_trace) svc_trace_file_line(n);
  trace_ring[trace_ring_next] = n;
  trace_ring_next = (trace_ring_next + 1) % kTraceRing;
  any_line_traced = true;
  bool skip_ended = false;
  if (trace_stop_line != kNoStopLine) {
    int32_t depth = call_depth();
    skip_ended = (n > trace_stop_line && depth == trace_stop_depth) || depth < trace_stop_depth;
  }
  if (trace_on || skip_ended) {
    trace_on = true;
    trace_stop_line = kNoStopLine;
    svc_trace_step(n, skip_ended);
  }
}

[[noreturn]] void bad_opcode(int32_t opcode, uint32_t at_pc) {
  tpc = at_pc;
  run_fatal("Runtime bad opcode (%d) at %lx", opcode, (unsigned long)at_pc);
}

// Loop end for non-integer loops: v = var + inc; continue while v is not beyond lim.
// Returns true when the loop goes on (v stored into the variable).
bool general_loop_end(object* var, object lim, object inc, bool down) {
  object v = (IS_INT(*var) && IS_INT(inc)) ? int_add(*var, inc) : binary_op(op::PLUS, *var, inc);
  bool done = relation_holds(down ? op::LESS : op::GREATER, v, lim);
  if (done) {
    release(v);
    return false;
  }
  object old = *var;
  *var = v;
  release(old);
  return true;
}

bool increment_negative(object inc) {
  if (IS_INT(inc)) return inc < 0;
  return atom_value(inc) < 0.0;
}

// An integer or a double (not a sequence, not NOVALUE).
inline bool is_number(object x) { return IS_ATOM(x) && x != NOVALUE; }

// Condition value with the IF rule: 0 and 0.0 are false, a sequence is fatal.
inline bool truth(object x) {
  if (IS_INT(x)) return x != 0;
  if (IS_DBL(x)) return DBL_PTR(x)->value != 0.0;
  condition_error();
}

[[noreturn]] void routine_id_call_error(const char* fmt, SymRec* r) {
  run_fatal(fmt, at<const char>(r->name));
}

// Checks of CALL_PROC / CALL_FUNC; returns the routine.
SymRec* routine_for_call(object id, object args, bool want_value) {
  uint32_t n = get_address("call_proc/call_func", id);
  if (n >= routine_registry.size()) run_fatal("invalid routine id");
  SymRec* r = routine_registry[n];
  if (want_value && r->token == TOK_PROC) routine_id_call_error("%s() does not return a value", r);
  if (!want_value && r->token != TOK_PROC)
    routine_id_call_error("the value returned by %s() must be assigned or used", r);
  if (!IS_SEQ(args)) run_fatal("argument list must be a sequence");
  int32_t len = SEQ_PTR(args)->length;
  if (len != r->num_args)
    run_fatal("call to %s() via routine-id should pass %d argument%s, not %d",
              at<const char>(r->name), r->num_args, r->num_args == 1 ? "" : "s", len);
  return r;
}

// ROUTINE_ID: the name as bytes, or -1 when it is not a short enough sequence.
object routine_id_value(SymRec* routine, int32_t limit, object name, int32_t file) {
  if (!IS_SEQ(name)) return -1;
  SeqBlock* s = SEQ_PTR(name);
  if (s->length >= 1040) return -1;
  char buf[1040];
  for (int32_t i = 1; i <= s->length; ++i) {
    object e = elems(s)[i];
    if (IS_SEQ(e)) return -1;
    buf[i - 1] = char(get_int(e) & 0xFF);
  }
  buf[s->length] = 0;
  return find_routine_id(routine, buf, file, limit);
}

void type_check_result(object result, uint32_t var) {
  if (IS_INT(result)) {
    if (result != 0) return;
  } else if (IS_DBL(result)) {
    if (DBL_PTR(result)->value != 0.0) return;
  } else {
    use_sequence_type_check_prefix();
  }
  run_type_check_failure(at<SymRec>(var));
}

[[noreturn]] void no_value(uint32_t var) { no_value_error(at<const char>(at<SymRec>(var)->name)); }

}  // namespace

void execute(uint32_t start) {
  if (start == 0) return;
  executing = true;
  tpc = start;

  uint8_t* const B = lm::base;
  const int32_t* pc = reinterpret_cast<const int32_t*>(B + start);
  object ret_value = 0;
  bool ret_with_value = false;

  static void* const labels[kMaxOpcode + 1] = {
      &&bad,
#define OP(num, name, shape, len) &&op_##name,
      TX_OPCODES
#undef OP
  };

// Operand word k, the value of the symbol it names, and the symbol record itself.
#define W(k) uint32_t(pc[k])
#define V(k) (*reinterpret_cast<object*>(B + W(k)))
#define SYM(k) reinterpret_cast<SymRec*>(B + W(k))
#define CODE(off) reinterpret_cast<const int32_t*>(B + (off))
#define PC_OFF() uint32_t(reinterpret_cast<const uint8_t*>(pc) - B)
#define SET_TPC() (tpc = PC_OFF())
#define DISPATCH()                                      \
  do {                                                  \
    uint32_t o_ = uint32_t(*pc);                        \
    goto* labels[o_ <= uint32_t(kMaxOpcode) ? o_ : 0];  \
  } while (0)
#define NEXT(n) \
  do {          \
    pc += (n);  \
    DISPATCH(); \
  } while (0)
#define JUMP(k)         \
  do {                  \
    pc = CODE(W(k));    \
    DISPATCH();         \
  } while (0)
// Stores a new value into the target symbol at operand k, releasing the old one.
#define STORE(k, x)              \
  do {                           \
    object* t_ = &V(k);          \
    object n_ = (x);             \
    object o_ = *t_;             \
    *t_ = n_;                    \
    release(o_);                 \
  } while (0)

// Stores a double result: a target that holds the only reference to a double takes the
// new value in place, which saves the allocation of a block and the freeing of another.
#define STORE_DBL(k, d)                                                       \
  do {                                                                        \
    double d_ = (d);                                                          \
    object* t_ = &V(k);                                                       \
    object o_ = *t_;                                                          \
    if (IS_DBL(o_) && *reinterpret_cast<int32_t*>(B + (uint32_t(o_) << 3) + 8) == 1) { \
      std::memcpy(B + (uint32_t(o_) << 3), &d_, sizeof d_);                   \
    } else {                                                                  \
      *t_ = new_double(d_);                                                   \
      release(o_);                                                            \
    }                                                                         \
  } while (0)

  DISPATCH();

bad:
  bad_opcode(*pc, PC_OFF());

  // ---- relational and logical ----
#define RELATIONAL(name, rel)                                  \
  op_##name : {                                                \
    object a = V(1), b = V(2);                                 \
    if (IS_INT(a) && IS_INT(b)) {                              \
      STORE(3, (a rel b) ? 1 : 0);                             \
    } else {                                                   \
      SET_TPC();                                               \
      STORE(3, binary_op(op::name, a, b));                     \
    }                                                          \
    NEXT(4);                                                   \
  }
  RELATIONAL(LESS, <)
  RELATIONAL(GREATEREQ, >=)
  RELATIONAL(EQUALS, ==)
  RELATIONAL(NOTEQ, !=)
  RELATIONAL(LESSEQ, <=)
  RELATIONAL(GREATER, >)
#undef RELATIONAL

#define LOGICAL(name, expr)                                    \
  op_##name : {                                                \
    object a = V(1), b = V(2);                                 \
    if (IS_INT(a) && IS_INT(b)) {                              \
      STORE(3, (expr) ? 1 : 0);                                \
    } else {                                                   \
      SET_TPC();                                               \
      STORE(3, binary_op(op::name, a, b));                     \
    }                                                          \
    NEXT(4);                                                   \
  }
  LOGICAL(AND, a != 0 && b != 0)
  LOGICAL(OR, a != 0 || b != 0)
  LOGICAL(XOR, (a != 0) != (b != 0))
#undef LOGICAL

op_NOT: {
  object a = V(1);
  if (IS_INT(a)) {
    STORE(2, a == 0 ? 1 : 0);
  } else {
    SET_TPC();
    STORE(2, unary_op(op::NOT, a));
  }
  NEXT(3);
}

  // ---- arithmetic ----
op_PLUS: {
  object a = V(1), b = V(2);
  if (IS_INT(a) && IS_INT(b)) {
    STORE(3, int_add(a, b));
  } else {
    SET_TPC();
    if (is_number(a) && is_number(b)) STORE_DBL(3, atom_value(a) + atom_value(b));
    else STORE(3, binary_op(op::PLUS, a, b));
  }
  NEXT(4);
}
op_MINUS: {
  object a = V(1), b = V(2);
  if (IS_INT(a) && IS_INT(b)) {
    STORE(3, int_sub(a, b));
  } else {
    SET_TPC();
    if (is_number(a) && is_number(b)) STORE_DBL(3, atom_value(a) - atom_value(b));
    else STORE(3, binary_op(op::MINUS, a, b));
  }
  NEXT(4);
}
op_PLUS1: {
  object a = V(1);
  if (IS_INT(a)) {
    STORE(3, int_add(a, 1));
  } else {
    SET_TPC();
    STORE(3, binary_op(op::PLUS, a, 1));
  }
  NEXT(4);
}
op_PLUS_I:
op_MINUS_I:
op_PLUS1_I: {
  // Integer operands into an integer variable: a result outside the integer range cannot
  // be held there and is a type-check failure of the target.
  int32_t a = V(1);
  int32_t b = *pc == op::PLUS1_I ? 1 : V(2);
  int32_t r = *pc == op::MINUS_I ? a - b : a + b;
  if (int32_t(uint32_t(r) - 0x40000000u) >= 0) {
    SET_TPC();
    STORE(3, new_double(double(r)));
    run_type_check_failure(SYM(3));
  }
  V(3) = r;
  NEXT(4);
}
op_UMINUS: {
  object a = V(1);
  if (IS_INT(a)) {
    STORE(2, int_negate(a));
  } else {
    SET_TPC();
    STORE(2, unary_op(op::UMINUS, a));
  }
  NEXT(3);
}
op_MULTIPLY: {
  object a = V(1), b = V(2);
  if (IS_INT(a) && IS_INT(b)) {
    STORE(3, int_multiply(a, b));
  } else {
    SET_TPC();
    if (is_number(a) && is_number(b)) STORE_DBL(3, atom_value(a) * atom_value(b));
    else STORE(3, binary_op(op::MULTIPLY, a, b));
  }
  NEXT(4);
}
op_DIVIDE: {
  object a = V(1), b = V(2);
  SET_TPC();
  if (IS_INT(a) && IS_INT(b)) {
    if (b > 0 && a % b == 0) STORE(3, a / b);
    else STORE(3, int_divide(a, b));
  } else if (is_number(a) && is_number(b) && (IS_INT(b) ? b != 0 : !dbl_counts_as_zero(DBL_PTR(b)->value))) {
    STORE_DBL(3, atom_value(a) / atom_value(b));
  } else {
    STORE(3, binary_op(op::DIVIDE, a, b));
  }
  NEXT(4);
}
op_REMAINDER: {
  object a = V(1), b = V(2);
  if (IS_INT(a) && IS_INT(b)) {
    if (b == 0) {
      SET_TPC();
      run_fatal("Can't get remainder of a number divided by 0");
    }
    STORE(3, a % b);
  } else {
    SET_TPC();
    STORE(3, binary_op(op::REMAINDER, a, b));
  }
  NEXT(4);
}
op_FLOOR_DIV: {
  object a = V(1), b = V(2);
  if (IS_INT(a) && IS_INT(b) && b >= 1 && a >= 0) {
    STORE(3, a / b);
  } else {
    SET_TPC();
    STORE(3, floor_div(a, b));
  }
  NEXT(4);
}
op_FLOOR_DIV2: {
  object a = V(1);
  if (IS_INT(a)) {
    STORE(3, a >> 1);
  } else {
    SET_TPC();
    STORE(3, floor_div2(a));
  }
  NEXT(4);
}
op_DIV2: {
  object a = V(1);
  if (IS_INT(a) && (a & 1) == 0) {
    STORE(3, a >> 1);
  } else {
    SET_TPC();
    STORE(3, div2(a));
  }
  NEXT(4);
}
op_POWER: {
  object a = V(1), b = V(2);
  SET_TPC();
  STORE(3, (IS_INT(a) && IS_INT(b)) ? int_power(a, b) : binary_op(op::POWER, a, b));
  NEXT(4);
}

  // ---- bitwise ----
#define BITWISE(name, expr)                      \
  op_##name : {                                  \
    object a = V(1), b = V(2);                   \
    if (IS_INT(a) && IS_INT(b)) {                \
      STORE(3, expr);                            \
    } else {                                     \
      SET_TPC();                                 \
      STORE(3, binary_op(op::name, a, b));       \
    }                                            \
    NEXT(4);                                     \
  }
  BITWISE(AND_BITS, a & b)
  BITWISE(OR_BITS, a | b)
  BITWISE(XOR_BITS, a ^ b)
#undef BITWISE
op_NOT_BITS: {
  object a = V(1);
  if (IS_INT(a)) {
    STORE(2, ~a);
  } else {
    SET_TPC();
    STORE(2, unary_op(op::NOT_BITS, a));
  }
  NEXT(3);
}

  // ---- functions of one value ----
#define UNARY(name)                     \
  op_##name : {                         \
    SET_TPC();                          \
    STORE(2, unary_op(op::name, V(1))); \
    NEXT(3);                            \
  }
  UNARY(SQRT)
  UNARY(SIN)
  UNARY(COS)
  UNARY(TAN)
  UNARY(ARCTAN)
  UNARY(LOG)
#undef UNARY
op_FLOOR: {
  object a = V(1);
  if (IS_INT(a)) {
    STORE(2, a);
  } else {
    SET_TPC();
    STORE(2, unary_op(op::FLOOR, a));
  }
  NEXT(3);
}
op_RAND: {
  object a = V(1);
  SET_TPC();
  STORE(2, IS_INT(a) ? rand_int(a) : rand_object(a));
  NEXT(3);
}

  // ---- assignment and sequence building ----
op_ASSIGN: {
  object x = V(1);
  add_ref(x);
  STORE(2, x);
  NEXT(3);
}
op_ASSIGN_I:
  V(2) = V(1);
  NEXT(3);
op_RIGHT_BRACE_N: {
  int32_t n = pc[1];
  SeqBlock* s = new_sequence(n);
  object* e = elems(s);
  for (int32_t k = 0; k < n; ++k) {
    object x = V(2 + k);
    add_ref(x);
    e[n - k] = x;
  }
  STORE(2 + n, make_sequence_ref(s));
  NEXT(n + 3);
}
op_RIGHT_BRACE_2: {
  SeqBlock* s = new_sequence(2);
  object a = V(2), b = V(1);
  add_ref(a);
  add_ref(b);
  elems(s)[1] = a;
  elems(s)[2] = b;
  STORE(3, make_sequence_ref(s));
  NEXT(4);
}

  // ---- sequences ----
op_CONCAT:
  SET_TPC();
  concat(V(1), V(2), &V(3));
  NEXT(4);
op_CONCAT_N: {
  int32_t n = pc[1];
  SET_TPC();
  STORE(2 + n, concat_n(n, reinterpret_cast<const uint32_t*>(pc + 2)));
  NEXT(n + 3);
}
op_APPEND:
  SET_TPC();
  append(V(1), V(2), &V(3));
  NEXT(4);
op_PREPEND:
  SET_TPC();
  prepend(V(1), V(2), &V(3));
  NEXT(4);
op_REPEAT:
  SET_TPC();
  STORE(3, repeat(V(1), V(2)));
  NEXT(4);
op_LENGTH: {
  object s = V(1);
  if (IS_SEQ(s)) {
    STORE(2, SEQ_PTR(s)->length);
  } else {
    SET_TPC();
    STORE(2, length_of(s));
  }
  NEXT(3);
}
op_PLENGTH:
  SET_TPC();
  STORE(2, plength(V(1)));
  NEXT(3);
op_RHS_SUBS:
op_RHS_SUBS_CHECK: {
  object s = V(1), i = V(2);
  if (IS_SEQ(s) && IS_INT(i)) {
    SeqBlock* b = SEQ_PTR(s);
    if (uint32_t(i - 1) < uint32_t(b->length)) {
      object x = elems(b)[i];
      add_ref(x);
      STORE(3, x);
      NEXT(4);
    }
  }
  SET_TPC();
  STORE(3, rhs_subs(s, i));
  NEXT(4);
}
op_RHS_SUBS_I: {
  object s = V(1), i = V(2);
  object x;
  if (IS_SEQ(s) && IS_INT(i) && uint32_t(i - 1) < uint32_t(SEQ_PTR(s)->length)) {
    x = elems(SEQ_PTR(s))[i];
    if (IS_INT(x)) {
      V(3) = x;
      NEXT(4);
    }
    add_ref(x);
  } else {
    SET_TPC();
    x = rhs_subs(s, i);
  }
  object d = demote_double(x);
  if (IS_INT(d)) {
    release(x);
    STORE(3, d);
    NEXT(4);
  }
  SET_TPC();
  STORE(3, x);
  run_type_check_failure(SYM(3));
}
op_ASSIGN_SUBS:
op_ASSIGN_SUBS_CHECK:
op_ASSIGN_SUBS_I: {
  object* slot = &V(1);
  object i = V(2), x = V(3);
  if (IS_SEQ(*slot) && IS_INT(i)) {
    SeqBlock* b = SEQ_PTR(*slot);
    // s[i] = s must copy first: the added reference makes the block shared.
    if (b->ref == 1 && uint32_t(i - 1) < uint32_t(b->length) && x != *slot) {
      object* e = elems(b) + i;
      object old = *e;
      add_ref(x);
      *e = x;
      release(old);
      NEXT(4);
    }
  }
  SET_TPC();
  assign_subs(slot, i, x);
  NEXT(4);
}
op_ASSIGN_OP_SUBS:
  // The assignment that follows the operation writes back into the same sequence.
  const_cast<int32_t*>(pc)[9] = pc[1];
  SET_TPC();
  STORE(3, rhs_subs(V(1), V(2)));
  NEXT(4);
op_PASSIGN_OP_SUBS:
  const_cast<int32_t*>(pc)[9] = pc[1];
  SET_TPC();
  STORE(3, passign_op_subs(V(1), V(2)));
  NEXT(4);
op_ASSIGN_OP_SLICE:
  const_cast<int32_t*>(pc)[10] = pc[1];
  SET_TPC();
  STORE(4, slice_copy(V(1), V(2), V(3)));
  NEXT(5);
op_PASSIGN_OP_SLICE:
  const_cast<int32_t*>(pc)[10] = pc[1];
  SET_TPC();
  STORE(4, passign_op_slice(V(1), V(2), V(3)));
  NEXT(5);
op_RHS_SLICE:
  SET_TPC();
  rhs_slice(V(1), V(2), V(3), &V(4));
  NEXT(5);
op_ASSIGN_SLICE:
  SET_TPC();
  assign_slice(&V(1), V(2), V(3), V(4));
  NEXT(5);
op_PASSIGN_SLICE:
  SET_TPC();
  passign_slice(&V(1), V(2), V(3), V(4));
  NEXT(5);
op_PASSIGN_SUBS:
  SET_TPC();
  passign_subs(&V(1), V(2), V(3));
  NEXT(4);
op_LHS_SUBS1:
  SET_TPC();
  lhs_subs1(&V(1), V(2), &V(3));
  NEXT(5);
op_LHS_SUBS1_COPY:
  SET_TPC();
  lhs_subs1_copy(V(1), V(2), &V(3), &V(4));
  NEXT(5);
op_LHS_SUBS:
  SET_TPC();
  lhs_subs(&V(1), V(2), &V(3));
  NEXT(5);
op_FIND:
  SET_TPC();
  STORE(3, find(V(1), V(2)));
  NEXT(4);
op_MATCH:
  SET_TPC();
  STORE(3, match(V(1), V(2)));
  NEXT(4);
op_FIND_FROM:
  SET_TPC();
  STORE(4, find_from(V(1), V(2), V(3)));
  NEXT(5);
op_MATCH_FROM:
  SET_TPC();
  STORE(4, match_from(V(1), V(2), V(3)));
  NEXT(5);
op_COMPARE: {
  object a = V(1), b = V(2);
  if (IS_INT(a) && IS_INT(b)) STORE(3, a < b ? -1 : (a > b ? 1 : 0));
  else STORE(3, compare_objects(a, b));
  NEXT(4);
}
op_EQUAL:
  STORE(3, equal(V(1), V(2)));
  NEXT(4);

  // ---- conditions and jumps ----
op_IF: {
  object x = V(1);
  if (IS_INT(x)) {
    if (x == 0) JUMP(2);
    NEXT(3);
  }
  SET_TPC();
  if (!truth(x)) JUMP(2);
  NEXT(3);
}
op_WHILE: {
  object x = V(1);
  if (x >= 1) NEXT(3);
  if (IS_INT(x)) {
    if (x == 0) JUMP(2);
    NEXT(3);
  }
  SET_TPC();
  if (!truth(x)) JUMP(2);
  NEXT(3);
}
op_ELSE:
op_EXIT:
op_ENDWHILE:
  JUMP(1);

#define IFW(name, rel)                               \
  op_##name##_IFW : {                                \
    object a = V(1), b = V(2);                       \
    if (IS_INT(a) && IS_INT(b)) {                    \
      if (a rel b) NEXT(4);                          \
      JUMP(3);                                       \
    }                                                \
    if (is_number(a) && is_number(b)) {              \
      if (atom_value(a) rel atom_value(b)) NEXT(4);  \
      JUMP(3);                                       \
    }                                                \
    SET_TPC();                                       \
    if (relation_holds(op::name, a, b)) NEXT(4);     \
    JUMP(3);                                         \
  }                                                  \
  op_##name##_IFW_I : {                              \
    if (V(1) rel V(2)) NEXT(4);                      \
    JUMP(3);                                         \
  }
  IFW(LESS, <)
  IFW(GREATEREQ, >=)
  IFW(EQUALS, ==)
  IFW(NOTEQ, !=)
  IFW(LESSEQ, <=)
  IFW(GREATER, >)
#undef IFW
op_NOT_IFW: {
  object a = V(1);
  if (IS_INT(a)) {
    if (a != 0) JUMP(2);
    NEXT(3);
  }
  SET_TPC();
  object r = unary_op(op::NOT, a);
  if (IS_SEQ(r)) {
    release(r);
    condition_error();
  }
  if (r == 0) JUMP(2);
  release(r);
  NEXT(3);
}
op_SC1_AND: {
  object a = V(1);
  SET_TPC();
  if (!truth(a)) {
    STORE(2, 0);
    JUMP(3);
  }
  NEXT(4);
}
op_SC1_OR: {
  object a = V(1);
  SET_TPC();
  if (truth(a)) {
    STORE(2, 1);
    JUMP(3);
  }
  NEXT(4);
}
op_SC1_AND_IF:
  SET_TPC();
  if (!truth(V(1))) JUMP(3);
  NEXT(4);
op_SC1_OR_IF:
  SET_TPC();
  if (truth(V(1))) JUMP(3);
  NEXT(4);
op_SC2_AND:
op_SC2_OR:
  SET_TPC();
  STORE(2, truth(V(1)) ? 1 : 0);
  NEXT(3);

  // ---- for loops ----
op_FOR:
op_FOR_I: {
  object inc = V(1), lim = V(2), ini = V(3);
  object* var = &V(5);
  {
    add_ref(ini);
    object old = *var;
    *var = ini;
    release(old);
  }
  int32_t* end_op = const_cast<int32_t*>(CODE(W(6))) - 5;
  int32_t choice;
  if (IS_INT(inc) && IS_INT(lim) && IS_INT(ini) && IS_INT_VALUE(int64_t(lim) + inc)) {
    if (inc >= 0) {
      if (ini > lim) JUMP(6);
      choice = inc == 1 ? op::ENDFOR_INT_UP1 : op::ENDFOR_INT_UP;
    } else {
      if (ini < lim) JUMP(6);
      choice = inc == -1 ? op::ENDFOR_INT_DOWN1 : op::ENDFOR_INT_DOWN;
    }
  } else {
    SET_TPC();
    if (IS_SEQ(ini)) run_fatal("for-loop variable is not an atom");
    if (IS_SEQ(lim)) run_fatal("for-loop limit is not an atom");
    if (IS_SEQ(inc)) run_fatal("for-loop increment is not an atom");
    if (!increment_negative(inc)) {
      if (relation_holds(op::GREATER, ini, lim)) JUMP(6);
      choice = op::ENDFOR_UP;
    } else {
      if (relation_holds(op::LESS, ini, lim)) JUMP(6);
      choice = op::ENDFOR_DOWN;
    }
  }
  if (*end_op != choice) *end_op = SYM(4)->saved_frames ? int32_t(op::ENDFOR_GENERAL) : choice;
  NEXT(7);
}
op_ENDFOR_INT_UP1: {
  int32_t v = V(3) + 1;
  if (v > V(2)) NEXT(5);
  V(3) = v;
  JUMP(1);
}
op_ENDFOR_INT_UP: {
  int32_t v = V(3) + V(4);
  if (v > V(2)) NEXT(5);
  V(3) = v;
  JUMP(1);
}
op_ENDFOR_INT_DOWN1: {
  int32_t v = V(3) - 1;
  if (v < V(2)) NEXT(5);
  V(3) = v;
  JUMP(1);
}
op_ENDFOR_INT_DOWN: {
  int32_t v = V(3) + V(4);
  if (v < V(2)) NEXT(5);
  V(3) = v;
  JUMP(1);
}
op_ENDFOR_UP:
  SET_TPC();
  if (general_loop_end(&V(3), V(2), V(4), false)) JUMP(1);
  NEXT(5);
op_ENDFOR_DOWN:
  SET_TPC();
  if (general_loop_end(&V(3), V(2), V(4), true)) JUMP(1);
  NEXT(5);
op_ENDFOR_GENERAL:
  SET_TPC();
  if (general_loop_end(&V(3), V(2), V(4), increment_negative(V(4)))) JUMP(1);
  NEXT(5);

  // ---- calls and returns ----
op_PROC: {
  SymRec* r = SYM(1);
  SET_TPC();   // growing the stack or saving a frame may run out of memory
  if (cs_top >= cs_limit) grow_call_stack();
  const int32_t* args = pc + 2;
  pass_arguments(B, r, [args, B](int32_t k) { return *reinterpret_cast<object*>(B + uint32_t(args[k])); });
  const uint32_t sp = cs_top;
  uint32_t* top = reinterpret_cast<uint32_t*>(B + sp);
  top[0] = PC_OFF() + 4 * uint32_t(2 + r->num_args + (r->token != TOK_PROC ? 1 : 0));
  top[1] = W(1);
  cs_top = sp + 8;
  pc = CODE(r->code);
  DISPATCH();
}
op_RETURNF:
  ret_value = V(2);
  add_ref(ret_value);
  ret_with_value = true;
  goto do_return;
op_RETURNP:
  ret_with_value = false;
do_return: {
  SymRec* r = SYM(1);
  SET_TPC();
  if (cs_bottom + 12 < cs_top) {
    const uint32_t* top = reinterpret_cast<const uint32_t*>(B + cs_top);
    const uint32_t ret = top[-2];
    SymRec* caller = reinterpret_cast<SymRec*>(B + top[-3]);
    const uint32_t f = r->saved_frames;
    if (caller == r && f && int32_t(*reinterpret_cast<uint32_t*>(B + f)) == current_task) {
      // A recursive return: the caller's values come back from its frame while ours go.
      const FrameMap& fm = frame_map(B, r);
      const uint32_t* slots = fm.slots;
      const object* fv = reinterpret_cast<const object*>(B + f + 8);
      r->saved_frames = reinterpret_cast<uint32_t*>(B + f)[1];
      for (int32_t k = 0, count = fm.count; k < count; ++k) {
        object* sl = reinterpret_cast<object*>(B + slots[k]);
        object old = *sl;
        *sl = fv[k];
        if (IS_REF(old) && --*reinterpret_cast<int32_t*>(B + (uint32_t(old) << 3) + 8) == 0)
          free_object(old);
      }
      if (fm.count < kPooledSizes) {
        *reinterpret_cast<uint32_t*>(B + f) = frame_pool[fm.count];
        frame_pool[fm.count] = f;
      } else {
        free_frame_slow(f);
      }
    } else {
      release_privates(B, r);
      restore_privates_fast(B, caller);
    }
    cs_top -= 8;
    pc = CODE(ret);
    if (ret_with_value) {
      object* t = reinterpret_cast<object*>(B + uint32_t(pc[-1]));
      object old = *t;
      *t = ret_value;
      release(old);
    }
    DISPATCH();
  }
  // The first routine of a task returned: the task ends and another one continues.
  release_privates(B, r);
  if (ret_with_value) release(ret_value);
  svc_task_end();
  pc = CODE(tpc);
  DISPATCH();
}
op_BADRETURNF:
  SET_TPC();
  run_fatal("attempt to exit a function without returning a value");
op_RETURNT:
  SET_TPC();
  run_exit(0);
op_ABORT: {
  object x = V(1);
  SET_TPC();
  if (IS_SEQ(x)) run_fatal("argument to abort() must be an atom");
  run_exit(get_int(x));
}
op_CALL_BACK_RETURN:
  tpc = PC_OFF();
  return;
op_ROUTINE_ID:
  STORE(5, routine_id_value(SYM(1), pc[2], V(3), pc[4]));
  NEXT(6);
op_CALL_PROC:
op_CALL_FUNC: {
  const bool want_value = *pc == op::CALL_FUNC;
  SET_TPC();
  object args = V(2);
  SymRec* r = routine_for_call(V(1), args, want_value);
  uint32_t ret = PC_OFF() + (want_value ? 16 : 12);
  pc = CODE(start_call(r, args, ret));
  DISPATCH();
}

  // ---- checks ----
op_TYPE_CHECK:
  SET_TPC();
  type_check_result(*reinterpret_cast<object*>(B + uint32_t(pc[-1])), uint32_t(pc[-2]));
  NEXT(1);
op_INTEGER_CHECK: {
  object x = V(1);
  if (!IS_INT(x)) {
    SET_TPC();
    object d = demote_double(x);
    if (!IS_INT(d)) run_type_check_failure(SYM(1));
    V(1) = d;
    release(x);
  }
  NEXT(2);
}
op_ATOM_CHECK:
  if (IS_SEQ(V(1))) {
    SET_TPC();
    run_type_check_failure(SYM(1));
  }
  NEXT(2);
op_SEQUENCE_CHECK:
  if (!IS_SEQ(V(1))) {
    SET_TPC();
    run_type_check_failure(SYM(1));
  }
  NEXT(2);
op_PRIVATE_INIT_CHECK:
  if (V(1) == NOVALUE) {
    SET_TPC();
    no_value(W(1));
  }
  NEXT(2);
op_GLOBAL_INIT_CHECK:
  if (V(1) == NOVALUE) {
    SET_TPC();
    no_value(W(1));
  }
  const_cast<int32_t*>(pc)[0] = op::NOP2;
  NEXT(2);
op_IS_AN_INTEGER: {
  object x = V(1);
  STORE(2, IS_INT(x) || (IS_DBL(x) && IS_INT(demote_double(x))) ? 1 : 0);
  NEXT(3);
}
op_IS_AN_ATOM:
  STORE(2, IS_SEQ(V(1)) ? 0 : 1);
  NEXT(3);
op_IS_A_SEQUENCE:
  STORE(2, IS_SEQ(V(1)) ? 1 : 0);
  NEXT(3);
op_IS_AN_OBJECT:
  STORE(2, 1);
  NEXT(3);
op_PLATFORM:
  STORE(1, 1);
  NEXT(2);

  // ---- lines, tracing and profiling ----
op_STARTLINE: {
  int32_t n = pc[1];
  const LineEntry* e = line_entry(n);
  if ((e->options & LINE_COUNT) && profiling_on) ++*line_counter(n);
  pc += 2;
  SET_TPC();
  if (e->options & LINE_TRACE) traced_line(n);
  DISPATCH();
}
op_NOP2:
op_SPACE_USED:
  NEXT(2);
op_NOP1:
op_NOPWHILE:
  NEXT(1);
op_SC2_NULL:
op_ASSIGN_SUBS2:
op_END_PARAM_CHECK:
  bad_opcode(*pc, PC_OFF());
op_TRACE:
  SET_TPC();
  svc_trace(V(1));
  NEXT(2);
op_PROFILE:
  SET_TPC();
  svc_profile(V(1));
  NEXT(2);
op_DISPLAY_VAR:
  if (trace_on) {
    SET_TPC();
    svc_display_var(SYM(1));
  }
  NEXT(2);
op_ERASE_PRIVATE_NAMES:
  if (trace_on) {
    SET_TPC();
    svc_erase_private_names(SYM(1));
  }
  NEXT(2);
op_ERASE_SYMBOL:
  if (trace_on) {
    SET_TPC();
    svc_erase_symbol(SYM(1));
  }
  NEXT(2);
op_UPDATE_GLOBALS:
  if (trace_on) {
    SET_TPC();
    svc_update_globals();
  }
  NEXT(1);

  // ---- output ----
op_PRINT:
  SET_TPC();
  svc_print(V(1), V(2));
  NEXT(3);
op_QPRINT:
  SET_TPC();
  svc_qprint(V(1), V(2));
  NEXT(3);
op_PRINTF:
  SET_TPC();
  svc_printf(V(1), V(2), V(3));
  NEXT(4);
op_SPRINTF:
  SET_TPC();
  STORE(3, svc_sprintf(V(1), V(2)));
  NEXT(4);
op_PUTS:
  SET_TPC();
  svc_puts(V(1), V(2));
  NEXT(3);
op_POSITION:
  SET_TPC();
  svc_position(V(1), V(2));
  NEXT(3);
op_CLEAR_SCREEN:
  SET_TPC();
  svc_clear_screen();
  NEXT(1);

  // ---- files, keyboard, system ----
op_GETS:
  SET_TPC();
  STORE(2, svc_gets(V(1)));
  NEXT(3);
op_GETC:
  SET_TPC();
  STORE(2, svc_getc(V(1)));
  NEXT(3);
op_OPEN:
  SET_TPC();
  STORE(3, svc_open(V(1), V(2)));
  NEXT(4);
op_CLOSE:
  SET_TPC();
  svc_close(V(1));
  NEXT(2);
op_GET_KEY:
  SET_TPC();
  STORE(1, svc_get_key());
  NEXT(2);
op_GETENV:
  SET_TPC();
  STORE(2, svc_getenv(V(1)));
  NEXT(3);
op_SYSTEM:
  SET_TPC();
  svc_system(V(1), V(2));
  NEXT(3);
op_SYSTEM_EXEC:
  SET_TPC();
  STORE(3, svc_system_exec(V(1), V(2)));
  NEXT(4);
op_COMMAND_LINE:
  SET_TPC();
  STORE(1, svc_command_line());
  NEXT(2);
op_DATE:
  SET_TPC();
  STORE(1, svc_date());
  NEXT(2);
op_TIME:
  SET_TPC();
  STORE(1, svc_time());
  NEXT(2);

  // ---- machine interface and graphics ----
op_MACHINE_FUNC:
  SET_TPC();
  STORE(3, machine_func(V(1), V(2)));
  NEXT(4);
op_MACHINE_PROC:
  SET_TPC();
  machine_proc(V(1), V(2));
  NEXT(3);
op_PEEK:
  SET_TPC();
  STORE(2, svc_peek(V(1)));
  NEXT(3);
op_PEEK4S:
  SET_TPC();
  STORE(2, svc_peek4(V(1), true));
  NEXT(3);
op_PEEK4U:
  SET_TPC();
  STORE(2, svc_peek4(V(1), false));
  NEXT(3);
op_POKE:
  SET_TPC();
  svc_poke(V(1), V(2));
  NEXT(3);
op_POKE4:
  SET_TPC();
  svc_poke4(V(1), V(2));
  NEXT(3);
op_CALL:
  SET_TPC();
  svc_call(V(1));
  NEXT(2);
op_MEM_COPY:
  SET_TPC();
  svc_mem_copy(V(1), V(2), V(3));
  NEXT(4);
op_MEM_SET:
  SET_TPC();
  svc_mem_set(V(1), V(2), V(3));
  NEXT(4);
op_C_PROC:
  SET_TPC();
  svc_c_proc(V(1), V(2));
  restore_privates(SYM(3));
  NEXT(4);
op_C_FUNC: {
  SET_TPC();
  object r = svc_c_func(V(1), V(2));
  restore_privates(SYM(3));
  STORE(4, r);
  NEXT(5);
}
op_PIXEL:
  SET_TPC();
  svc_pixel(V(1), V(2));
  NEXT(3);
op_GET_PIXEL:
  SET_TPC();
  STORE(2, svc_get_pixel(V(1)));
  NEXT(3);

  // ---- tasks ----
op_TASK_CREATE:
  SET_TPC();
  STORE(3, svc_task_create(V(1), V(2)));
  NEXT(4);
op_TASK_SCHEDULE:
  SET_TPC();
  svc_task_schedule(V(1), V(2));
  NEXT(3);
op_TASK_YIELD:
  // The scheduler keeps tpc as this task's resume position and sets it to the next task's.
  tpc = PC_OFF() + 4;
  svc_task_yield();
  pc = CODE(tpc);
  DISPATCH();
op_TASK_SELF:
  SET_TPC();
  STORE(1, svc_task_self());
  NEXT(2);
op_TASK_SUSPEND:
  SET_TPC();
  svc_task_suspend(V(1));
  NEXT(2);
op_TASK_LIST:
  SET_TPC();
  STORE(1, svc_task_list());
  NEXT(2);
op_TASK_STATUS:
  SET_TPC();
  STORE(2, svc_task_status(V(1)));
  NEXT(3);
op_TASK_CLOCK_STOP:
  SET_TPC();
  svc_task_clock_stop();
  NEXT(1);
op_TASK_CLOCK_START:
  SET_TPC();
  svc_task_clock_start();
  NEXT(1);

#undef W
#undef V
#undef SYM
#undef CODE
#undef PC_OFF
#undef SET_TPC
#undef DISPATCH
#undef NEXT
#undef JUMP
#undef STORE
#undef STORE_DBL
}
