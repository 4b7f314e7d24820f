// The IL emitter: request handling, result kinds, temporaries and routine switching.
// Line tables and jump straightening are in emitter_lines.cpp.
#include "compiler/emitter.h"

#include <cmath>
#include <utility>

#include "core/opcodes.h"
#include "lexer/options.h"
#include "lexer/source_files.h"
#include "lexer/symtab.h"
#include "lexer/tokens.h"
#include "support/diagnostics.h"
#include "support/messages.h"

// Turns the parser's requests into instruction words appended to il_code. Operands are pushed as
// symbol indexes; gen_op pops them, writes the opcode and operand words, and pushes the symbol
// holding the result. last_op and retargetable describe the instruction just written, so that the
// next request can rewrite it in place, for example to store directly into a variable or to turn a
// comparison into a jump. il_code and line_table serve whichever routine is being compiled:
// leave_top_level parks the top-level buffers in their symbol entry, and enter_top_level stores
// the finished routine and brings them back. emitter_init must run before init_top_level.
std::vector<int32_t> il_code, line_table, operand_stack, subscript_stack, forward_jumps;
int32_t last_op = -1, op_arg1 = 0, op_arg2 = 0, lhs_pointer_temp = 0, lhs_copy_temp = 0;
int32_t current_routine = 0, top_level_routine = 0, last_line = -1, temp_count = 0;
// retargetable may be true only while the last word of il_code is the result temporary on top of
// the operand stack, because gen_assign removes that word and writes the real target there.
bool retargetable = false, in_lhs_subscript = false, constant_while = false;

namespace {

inline SymEntry& sym(int32_t s) { return symtab[size_t(s)]; }

// The whole-number value of a constant (integer, or a double with a whole value in the
// integer range).
bool const_int_value(int32_t s, int32_t& v) {
  const SymEntry& e = sym(s);
  if (e.mode != M_CONSTANT) return false;
  if (IS_INT(e.obj)) {
    v = e.obj;
    return true;
  }
  if (IS_DBL(e.obj)) {
    double d = DBL_PTR(e.obj)->value;
    // The range is tested before the cast because converting an out-of-range double to int32_t is
    // undefined. 4.0 gives 4; 2.5 fails the floor test and leaves v untouched.
    if (d == std::floor(d) && d >= MININT_DBL && d <= MAXINT_DBL) {
      v = int32_t(d);
      return true;
    }
  }
  return false;
}

// c = k: a constant whose value is the integer k or a double equal to k.
bool const_equals(int32_t s, int32_t k) {
  const SymEntry& e = sym(s);
  if (e.mode != M_CONSTANT) return false;
  if (IS_INT(e.obj)) return e.obj == k;
  return IS_DBL(e.obj) && DBL_PTR(e.obj)->value == double(k);
}

bool const_is_sequence(int32_t s) { return sym(s).mode == M_CONSTANT && IS_SEQ(sym(s).obj); }

// The parameter declared for a user-defined type routine, or 0.
int32_t type_parameter(int32_t t) {
  if (t == 0) return 0;
  const SymEntry& e = sym(t);
  if (!e.is_routine_entry || e.scope == SC_PREDEF || e.token != tok::TYPE) return 0;
  // The parameter is the entry directly after the type on the next chain, so the result depends on
  // the routine's chain starting with its parameters.
  return e.next;
}

bool type_is_integer(int32_t t) {
  if (is_integer_type(t)) return true;
  int32_t p = type_parameter(t);
  // This looks one level down: a user type counts as integer when its parameter's declared type
  // passes is_integer_type, and its body is not examined.
  return p != 0 && is_integer_type(sym(p).vtype);
}

bool type_is_sequence(int32_t t) {
  if (is_sequence_type(t)) return true;
  int32_t p = type_parameter(t);
  return p != 0 && is_sequence_type(sym(p).vtype);
}

bool is_temp(int32_t s) { return s > 0 && sym(s).mode == M_TEMP; }

// Pushes an emitter result (last_op is set by the caller's request).
void push_result(int32_t s) { operand_stack.push_back(s); }

// Takes a result temporary, appends it and pushes it.
int32_t emit_target() {
  int32_t tgt = new_temp();
  push_result(tgt);
  // The target must be the last word written, since both gen_assign and gen_condition drop it with
  // a single pop_back.
  gen_word(tgt);
  return tgt;
}

// Positions are one-based, as in patch_word. Outside the buffer the result is 0, which
// known_integer rejects, so a missing word just prevents an integer form from being chosen.
int32_t word_at(int32_t p) { return p >= 1 && size_t(p) <= il_code.size() ? il_code[size_t(p - 1)] : 0; }

[[noreturn]] void unknown_opcode(int32_t op) {
  internal_error(msg_format(MSG_UNKNOWN_OPCODE, int(op)));
}

void gen_assign() {
  int32_t source = pop_operand();
  int32_t target = pop_operand();
  int32_t op;
  if (retargetable) {
    // The previous instruction writes straight into the target instead of the temporary.
    il_code.pop_back();
    op = last_op;
    if (known_integer(target)) {
      // With the temporary gone, the instruction is an opcode and two operands, so the opcode is
      // at len - 2. For integers, `x = a + b` was PLUS a b tmp and becomes PLUS_I a b x.
      int32_t len = int32_t(il_code.size());
      if (last_op == op::RHS_SUBS) {
        patch_word(len - 2, op::RHS_SUBS_I);
        op = op::RHS_SUBS_I;
      } else if (last_op == op::PLUS1) {
        patch_word(len - 2, op::PLUS1_I);
        op = op::PLUS1_I;
      } else if (last_op == op::PLUS || last_op == op::MINUS) {
        if (known_integer(word_at(len - 1)) && known_integer(word_at(len))) {
          op = last_op == op::PLUS ? op::PLUS_I : op::MINUS_I;
          patch_word(len - 2, op);
        }
      } else if (known_integer(source)) {
        // No word is patched here. Only last_op becomes ASSIGN_I, which lets a following type
        // check judge the stored value by that opcode's result kind.
        op = op::ASSIGN_I;
      }
    }
    gen_word(target);
  } else {
    op = known_integer(source) && known_integer(target) ? op::ASSIGN_I : op::ASSIGN;
    SymEntry& t = sym(target);
    // A constant set from another constant gets its value at compile time too, so later uses can
    // be folded; the assignment is still emitted below.
    if (t.mode == M_CONSTANT && sym(source).mode == M_CONSTANT) {
      object v = sym(source).obj;
      // The reference is taken before the old value is released, because both may be the same
      // object and releasing first could free it.
      add_ref(v);
      release(t.obj);
      t.obj = v;
    }
    gen_word(op);
    gen_word(source);
    gen_word(target);
  }
  last_op = op;
  retargetable = false;
}

// IF / WHILE: comparisons and `not` take the jump word themselves.
void gen_condition(int32_t op) {
  int32_t c = pop_operand();
  retargetable = false;
  // last_op can be trusted to describe c here, since push_operand resets it to -1: a plain
  // variable as condition goes to the other branch. LESS a b tmp loses its temporary and becomes
  // the jumping form over a and b.
  if (has_jump_if_false_form(last_op)) {
    il_code.pop_back();
    int32_t len = int32_t(il_code.size());
    if (last_op == op::NOT) {
      op = jump_if_false_form(op::NOT, false);
      patch_word(len - 1, op);
    } else {
      bool ints = known_integer(word_at(len - 1)) && known_integer(word_at(len));
      op = jump_if_false_form(last_op, ints);
      patch_word(len - 2, op);
    }
  } else {
    int32_t v;
    // A loop such as `while 1 do` needs no test, so nothing is emitted and constant_while tells
    // the parser so. A constant zero still gets its WHILE instruction.
    if (op == op::WHILE && const_int_value(c, v) && v != 0) {
      constant_while = true;
    } else {
      gen_word(op);
      gen_word(c);
    }
  }
  last_op = op;
}

// INTEGER_CHECK, SEQUENCE_CHECK, ATOM_CHECK after an assignment to op_arg1.
void gen_type_check(int32_t op) {
  retargetable = false;
  bool skip;
  if (last_op == op::ASSIGN) {
    // The last three words are ASSIGN, source, target, so the source is one before the end.
    int32_t source = word_at(int32_t(il_code.size()) - 1);
    const SymEntry& e = sym(source);
    if (op == op::INTEGER_CHECK) {
      skip = known_integer(source);
    } else if (op == op::SEQUENCE_CHECK) {
      skip = const_is_sequence(source);
    } else if (e.mode == M_CONSTANT) {
      skip = !IS_SEQ(e.obj);
    } else {
      skip = known_integer(source);
    }
  } else if (last_op == -1) {
    // Nothing is known about the preceding instruction, so the check has to be emitted.
    skip = false;
  } else {
    Kind k = result_kind(last_op);
    // For a computed value the opcode's result kind decides: an instruction that yields an integer
    // needs neither an integer nor an atom check, but a sequence check stays.
    skip = op == op::INTEGER_CHECK    ? k == Kind::INTEGER
           : op == op::SEQUENCE_CHECK ? k == Kind::SEQUENCE
                                      : (k == Kind::INTEGER || k == Kind::ATOM);
  }
  if (!skip) {
    gen_word(op);
    gen_word(op_arg1);
  }
  last_op = op;
}

void gen_call() {
  int32_t r = op_arg1;
  int32_t n = sym(r).num_args;
  retargetable = false;
  int32_t L = int32_t(operand_stack.size());
  if (n > L) internal_error("operand stack is empty");
  if (r == current_routine) {
    // A recursive call overwrites the privates while the arguments are copied in: an argument
    // that is a private stored below its own slot must be copied first.
    for (int32_t k = L - n + 1; k <= L; ++k) {
      int32_t a = operand_stack[size_t(k - 1)];
      const SymEntry& e = sym(a);
      // k is the one-based operand stack position and varnum counts from 0. In a routine f(x, y)
      // calling f(y, x) on an otherwise empty stack, y (1) is not below 1 and is passed as it is,
      // while x (0) is below 2 and is saved first. With other operands underneath, k is larger,
      // which can cause extra copies but never a missed one.
      if (e.mode == M_NORMAL && e.scope == SC_PRIVATE && e.varnum < k) {
        int32_t tmp = new_temp();
        gen_word(op::ASSIGN);
        gen_word(a);
        gen_word(tmp);
        operand_stack[size_t(k - 1)] = tmp;
      }
    }
  }
  gen_word(op::PROC);
  gen_word(r);
  for (int32_t k = L - n + 1; k <= L; ++k) gen_word(operand_stack[size_t(k - 1)]);
  // Popping after the words are written frees the argument temporaries, including the copies made
  // above, so the result may reuse one of their slots.
  for (int32_t k = 0; k < n; ++k) pop_operand();
  if (sym(r).token != tok::PROC) {
    emit_target();
    retargetable = true;
  }
  last_op = op::PROC;
}

void gen_brace_list() {
  int32_t n = op_arg1;
  size_t L = operand_stack.size();
  if (n < 0 || size_t(n) > L) internal_error("operand stack is empty");
  bool all_const = true;
  // An empty list leaves all_const true, so `{}` becomes an empty literal as well.
  for (size_t k = L - size_t(n); k < L && all_const; ++k) {
    int32_t v;
    all_const = const_int_value(operand_stack[k], v);
  }
  if (all_const) {
    // Fold a constructor of whole-number constants into one literal.
    SeqBlock* s = new_sequence(n);
    object* e = elems(s);
    for (int32_t i = 1; i <= n; ++i) {
      object v = sym(operand_stack[L - size_t(n) + size_t(i - 1)]).obj;
      // The literal holds its own reference to each element. The original object is kept, so 2.0
      // stays a double even though it was tested as a whole number.
      add_ref(v);
      e[i] = v;
    }
    // Dropping the operands without pop_operand is enough here, because they are constants and
    // there is no temporary to release.
    operand_stack.resize(L - size_t(n));
    push_result(new_string_literal(make_sequence_ref(s)));
    retargetable = false;
    last_op = op::RIGHT_BRACE_N;
    return;
  }
  int32_t op = n == 2 ? op::RIGHT_BRACE_2 : op::RIGHT_BRACE_N;
  gen_word(op);
  if (op == op::RIGHT_BRACE_N) gen_word(n);
  // Elements are popped from the top, so they are written last to first: `{a, b, c}` gives
  // RIGHT_BRACE_N 3 c b a tmp. The two-element form carries no count.
  for (int32_t i = 0; i < n; ++i) gen_word(pop_operand());
  emit_target();
  retargetable = true;
  last_op = op;
}

void gen_uminus() {
  int32_t a = pop_operand();
  const SymEntry& e = sym(a);
  // Symbol 0 stands for no folded literal. A constant that is neither an integer nor a double,
  // such as a sequence, leaves it at 0 and is negated at run time.
  int32_t lit = 0;
  if (e.mode == M_CONSTANT) {
    int32_t v;
    if (const_int_value(a, v)) {
      // The negative of MININT is one more than the largest integer, so it has to become a double
      // literal.
      lit = v == MININT ? new_double_literal(1073741824.0) : new_int_literal(-v);
    } else if (IS_DBL(e.obj)) {
      lit = new_double_literal(-DBL_PTR(e.obj)->value);
    }
  }
  if (lit != 0) {
    push_result(lit);
    retargetable = false;
  } else {
    gen_word(op::UMINUS);
    gen_word(a);
    emit_target();
    retargetable = true;
  }
  last_op = op::UMINUS;
}

void gen_floor() {
  int32_t len = int32_t(il_code.size());
  if (last_op == op::DIVIDE) {
    // floor(a / b) adds no instruction. DIVIDE a b tmp has its opcode three words before the end;
    // patching it leaves tmp on the operand stack as the result of the whole expression.
    patch_word(len - 3, op::FLOOR_DIV);
    retargetable = true;
    last_op = op::FLOOR_DIV;
  } else if (last_op == op::DIV2) {
    patch_word(len - 3, op::FLOOR_DIV2);
    if (known_integer(word_at(len - 2))) mark_integer(top_operand());
    retargetable = true;
    last_op = op::FLOOR_DIV2;
  } else {
    int32_t a = pop_operand();
    // This must be read before emit_target. Popping freed a, so new_temp may hand out the same
    // entry and reset its kind to object.
    bool ki = known_integer(a);
    gen_word(op::FLOOR);
    gen_word(a);
    int32_t tgt = emit_target();
    if (ki) mark_integer(tgt);
    retargetable = true;
    last_op = op::FLOOR;
  }
}

// PLUS, MULTIPLY, DIVIDE, POWER with their strength reductions.
void gen_arith(int32_t op) {
  int32_t b = pop_operand();
  int32_t a;
  int32_t x, y;
  if (op == op::DIVIDE && const_equals(b, 2)) {
    a = pop_operand();
    // The 0 fills the unused second operand, which keeps these instructions at the length that
    // gen_assign and gen_floor rely on when they count back to the opcode.
    op = op::DIV2, x = a, y = 0;
  } else {
    a = pop_operand();
    x = a, y = b;
    if (op == op::PLUS) {
      if (const_equals(b, 1)) op = op::PLUS1, x = a, y = 0;
      else if (const_equals(a, 1)) op = op::PLUS1, x = b, y = 0;
    } else if (op == op::MULTIPLY) {
      // `i * 2` becomes PLUS i i, and assigning it to an integer variable can then turn it into
      // PLUS_I when i is a known integer. A constant 2.0 matches as well.
      if (const_equals(b, 2)) op = op::PLUS, x = a, y = a;
      else if (const_equals(a, 2)) op = op::PLUS, x = b, y = b;
    } else if (op == op::POWER) {
      if (const_equals(b, 2)) op = op::MULTIPLY, x = a, y = a;
    }
  }
  gen_word(op);
  gen_word(x);
  gen_word(y);
  emit_target();
  retargetable = true;
  last_op = op;
}

void gen_for() {
  int32_t lv = op_arg1;
  auto take_bound = [](bool& ki) {
    int32_t x = pop_operand();
    // Popping released the temporary, but the limit and increment must survive the loop body, so
    // it is claimed again until the ENDFOR request pops it.
    keep_temp(x);
    // Tested on the original symbol, because the copy made below is a fresh temporary that is not
    // marked as integer.
    ki = known_integer(x);
    const SymEntry& e = sym(x);
    if (e.mode == M_NORMAL && e.scope != SC_LOOP_VAR && e.scope != SC_GLOOP_VAR) {
      // The loop keeps its own copy of a named limit or increment.
      int32_t tmp = new_temp();
      gen_word(op::ASSIGN);
      gen_word(x);
      gen_word(tmp);
      x = tmp;
    }
    return x;
  };
  bool ki_inc, ki_lim;
  int32_t inc = take_bound(ki_inc);
  int32_t lim = take_bound(ki_lim);
  int32_t ini = pop_operand();
  bool ki_ini = known_integer(ini);
  int32_t op = op::FOR;
  if (ki_inc && ki_lim && ki_ini) {
    // With integer start, limit and increment the loop variable is integer too, so code in the
    // body that uses it can choose integer forms.
    sym(lv).vtype = integer_type;
    op = op::FOR_I;
  }
  gen_word(op);
  gen_word(inc);
  gen_word(lim);
  gen_word(ini);
  gen_word(current_routine);
  // The limit goes below the increment because the ENDFOR request pops the increment first.
  push_result(lim);
  push_result(inc);
  retargetable = false;
  last_op = op;
}

}  // namespace

// Reuses a free temporary of the current routine before creating one, so temp_count grows only
// with the number of distinct entries. The kind is reset to object, which means callers must mark
// an integer result after this call.
int32_t new_temp() {
  int32_t t = symtab[current_routine].temps;
  while (t != 0 && symtab[t].scope != TEMP_FREE) t = symtab[t].next;
  if (t == 0) {
    t = new_basic_entry();
    symtab[t].mode = M_TEMP;
    symtab[t].next = symtab[current_routine].temps;
    symtab[current_routine].temps = t;
    ++temp_count;
  }
  SymEntry& e = symtab[t];
  e.obj = NOVALUE;
  e.usage = KIND_OBJECT;
  e.scope = TEMP_IN_USE;
  return t;
}

void gen_word(int32_t w) { il_code.push_back(w); }

void patch_word(int32_t i, int32_t w) {
  // Positions are one-based, and a position outside the buffer is ignored.
  if (i >= 1 && size_t(i) <= il_code.size()) il_code[size_t(i - 1)] = w;
}

// Writes a 0 as placeholder for the jump target and returns its one-based position, which can be
// given to patch_word once the target is known.
int32_t forward_jump() {
  gen_word(0);
  int32_t p = int32_t(il_code.size());
  forward_jumps.push_back(p);
  return p;
}

void push_operand(int32_t s) {
  operand_stack.push_back(s);
  // Without this reset, a request on the new operand could rewrite an unrelated earlier
  // instruction: after a division, pushing x and asking for FLOOR would patch the division.
  last_op = -1;
  retargetable = false;   // the top of the stack is no longer the last word's temporary
}

// An empty operand stack means a request the parser should never make; it is reported
// rather than read out of bounds.
[[noreturn]] static void operand_stack_empty() { internal_error("operand stack is empty"); }

int32_t pop_operand() {
  if (operand_stack.empty()) operand_stack_empty();
  int32_t s = operand_stack.back();
  operand_stack.pop_back();
  // The temporary is free at once, but its entry keeps its kind until new_temp hands it out again,
  // so callers may still test and write s. A caller that needs it beyond the next new_temp must
  // call keep_temp first.
  release_temp(s);
  return s;
}

int32_t top_operand() {
  if (operand_stack.empty()) operand_stack_empty();
  return operand_stack.back();
}

bool known_integer(int32_t s) {
  // Rejects the 0 used as a filler operand as well as results of word_at outside the buffer.
  if (s <= 0) return false;
  const SymEntry& e = sym(s);
  if (e.mode == M_NORMAL) return type_is_integer(e.vtype);
  if (e.mode == M_CONSTANT) {
    int32_t v;
    return const_int_value(s, v);
  }
  return e.mode == M_TEMP && e.usage == KIND_INTEGER;
}

bool known_sequence(int32_t s) {
  if (s <= 0) return false;
  const SymEntry& e = sym(s);
  if (e.mode == M_NORMAL) return type_is_sequence(e.vtype);
  // Temporaries are not recognised as sequences, so subscripting an intermediate result uses the
  // checking form.
  return e.mode == M_CONSTANT && IS_SEQ(e.obj);
}

void release_temp(int32_t s) {
  if (is_temp(s)) sym(s).scope = TEMP_FREE;
}

void keep_temp(int32_t s) {
  if (is_temp(s)) sym(s).scope = TEMP_IN_USE;
}

void mark_integer(int32_t s) {
  if (is_temp(s)) sym(s).usage = KIND_INTEGER;
}

namespace {

// The generic families of the opcode table.
void gen_generic(int32_t op, Emit family) {
  int n = 0;
  bool routine = false, target = false, int_operands = false;
  switch (family) {
    case Emit::OPCODE_ONLY: break;   // the caller appends any operand words itself
    case Emit::A: n = 1; break;
    case Emit::A_TGT: n = 1, target = true; break;
    case Emit::A_TGT_INT: n = 1, target = int_operands = true; break;
    case Emit::AB: n = 2; break;
    case Emit::AB_ROUTINE: n = 2, routine = true; break;
    case Emit::AB_TGT: n = 2, target = true; break;
    case Emit::AB_TGT_INT: n = 2, target = int_operands = true; break;
    case Emit::AB_ROUTINE_TGT: n = 2, routine = target = true; break;
    case Emit::ABC: n = 3; break;
    case Emit::ABC_TGT: n = 3, target = true; break;
    case Emit::TGT: target = true; break;
    case Emit::NOT_REQUESTED:
    case Emit::OWN_RULE: unknown_opcode(op);
  }
  int32_t operands[3];
  // Operands come off in reverse, so they are stored from the last index down and written in the
  // order in which they were pushed.
  for (int k = n; k-- > 0;) operands[k] = pop_operand();
  gen_word(op);
  bool all_integer = true;
  for (int k = 0; k < n; ++k) {
    gen_word(operands[k]);
    // Collected before emit_target, because the result may reuse the entry of a popped operand and
    // reset its kind.
    all_integer = all_integer && known_integer(operands[k]);
  }
  if (routine) gen_word(current_routine);
  if (target) {
    int32_t tgt = emit_target();
    if (family != Emit::ABC_TGT &&
        (result_kind(op) == Kind::INTEGER || (int_operands && all_integer)))
      mark_integer(tgt);
  }
  retargetable = target;
  last_op = op;
}

}  // namespace

void gen_op(int32_t op) {
  using namespace op;
  // The range test keeps op_info from being indexed out of bounds. Requests beyond the table go to
  // the switch, which reports those it does not know.
  const Emit family = op >= 1 && op <= kMaxOpcode ? op_info[op].emit : Emit::OWN_RULE;
  if (family != Emit::OWN_RULE && family != Emit::NOT_REQUESTED) {
    gen_generic(op, family);
    return;
  }
  switch (op) {
    case ASSIGN:
      gen_assign();
      return;

    case RHS_SUBS: {
      int32_t sub = pop_operand();
      int32_t s = pop_operand();
      int32_t o = known_sequence(s) ? RHS_SUBS : RHS_SUBS_CHECK;
      gen_word(o);
      gen_word(s);
      gen_word(sub);
      int32_t tgt = emit_target();
      // The element read may itself be subscripted next: in `x[1][$]` the `$` then means the
      // length of this temporary.
      subscript_stack.push_back(tgt);
      retargetable = true;
      last_op = o;
      return;
    }

    case ASSIGN_SUBS:
    case PASSIGN_SUBS:
    case ASSIGN_SUBS2: {
      int32_t value = pop_operand();
      int32_t sub = pop_operand();
      int32_t target = pop_operand();
      int32_t o = op;
      if (op == ASSIGN_SUBS) {
        if (!known_sequence(target)) o = ASSIGN_SUBS_CHECK;
        else if (known_integer(value)) o = ASSIGN_SUBS_I;
      }
      // ASSIGN_SUBS2 is written as a plain ASSIGN_SUBS, without the choice of a checked or integer
      // form, while last_op keeps the requested code.
      gen_word(op == ASSIGN_SUBS2 ? int32_t(ASSIGN_SUBS) : o);
      gen_word(target);
      gen_word(sub);
      gen_word(value);
      retargetable = false;
      last_op = o;
      return;
    }

    case LHS_SUBS1:
    case LHS_SUBS1_COPY: {
      int32_t sub = pop_operand();
      int32_t var = pop_operand();
      int32_t p = new_temp();
      int32_t c = new_temp();
      lhs_pointer_temp = p;
      // The copy temporary is not pushed, so no pop_operand releases it. It stays in use and can
      // be reached through lhs_copy_temp.
      lhs_copy_temp = c;
      gen_word(op);
      gen_word(var);
      gen_word(sub);
      gen_word(p);
      gen_word(c);
      push_result(p);
      subscript_stack.push_back(p);
      retargetable = false;
      last_op = op;
      return;
    }

    case LHS_SUBS: {
      int32_t sub = pop_operand();
      int32_t q = pop_operand();
      keep_temp(q);
      gen_word(LHS_SUBS);
      gen_word(q);
      gen_word(sub);
      gen_word(lhs_pointer_temp);
      // Fills the place that holds the copy temporary in LHS_SUBS1, which gives both instructions
      // the same length. Deeper levels store into the same pointer temporary again.
      gen_word(0);
      push_result(lhs_pointer_temp);
      subscript_stack.push_back(lhs_pointer_temp);
      retargetable = false;
      last_op = op;
      return;
    }

    case ASSIGN_OP_SUBS:
    case PASSIGN_OP_SUBS: {
      int32_t r = pop_operand(), i = pop_operand(), s = pop_operand();
      // For `s[i] += r` the operands are claimed again before new_temp, or the element read could
      // land in one of them. They go back with the element just below r, so the arithmetic takes
      // those two and leaves s, i and its result for the final subscript assignment.
      keep_temp(r), keep_temp(i), keep_temp(s);
      int32_t tgt = new_temp();
      gen_word(op);
      gen_word(s);
      gen_word(i);
      gen_word(tgt);
      push_result(s), push_result(i), push_result(tgt), push_result(r);
      retargetable = false;
      last_op = op;
      return;
    }

    case ASSIGN_OP_SLICE:
    case PASSIGN_OP_SLICE: {
      int32_t r = pop_operand(), upper = pop_operand(), lower = pop_operand(), s = pop_operand();
      keep_temp(r), keep_temp(upper), keep_temp(lower), keep_temp(s);
      gen_word(op);
      gen_word(s);
      gen_word(lower);
      gen_word(upper);
      push_result(s), push_result(lower), push_result(upper);
      // emit_target both writes the result word last and pushes it between the bounds and r, which
      // is the stack order the following arithmetic needs.
      emit_target();
      push_result(r);
      retargetable = false;
      last_op = op;
      return;
    }

    case ASSIGN_SLICE:
    case PASSIGN_SLICE: {
      int32_t value = pop_operand(), upper = pop_operand(), lower = pop_operand();
      int32_t s = pop_operand();
      gen_word(op);
      gen_word(s);
      gen_word(lower);
      gen_word(upper);
      gen_word(value);
      retargetable = false;
      last_op = op;
      return;
    }

    case PROC:
      gen_call();
      return;

    case RETURNF: {
      int32_t v = pop_operand();
      gen_word(RETURNF);
      gen_word(current_routine);
      gen_word(v);
      retargetable = false;
      last_op = op;
      return;
    }
    case RETURNP:
      gen_word(RETURNP);
      gen_word(current_routine);
      retargetable = false;
      last_op = op;
      return;
    case RETURNT:
      gen_word(RETURNT);
      retargetable = false;
      last_op = op;
      return;

    case ROUTINE_ID: {
      int32_t name = pop_operand();
      gen_word(ROUTINE_ID);
      gen_word(current_routine);
      // The highest symbol index and the current file are recorded as they stand at this point of
      // the program, since both change as compilation goes on.
      gen_word(int32_t(symtab.size()) - 1);
      gen_word(name);
      gen_word(current_file_no);
      mark_integer(emit_target());
      retargetable = true;
      last_op = op;
      return;
    }
    case CALL_PROC:
    case CALL_FUNC: {
      int32_t args = pop_operand();
      int32_t id = pop_operand();
      gen_word(op);
      gen_word(id);
      gen_word(args);
      if (op == CALL_FUNC) emit_target();
      retargetable = op == CALL_FUNC;
      last_op = op;
      return;
    }
    case TASK_SELF: {
      int32_t tgt = new_temp();
      mark_integer(tgt);
      gen_word(TASK_SELF);
      gen_word(tgt);
      push_result(tgt);
      retargetable = true;
      last_op = op;
      return;
    }

    case IF:
    case WHILE:
      gen_condition(op);
      return;

    case INTEGER_CHECK:
    case SEQUENCE_CHECK:
    case ATOM_CHECK:
      gen_type_check(op);
      return;
    case TYPE_CHECK:
      pop_operand();
      gen_word(TYPE_CHECK);
      retargetable = false;
      last_op = op;
      return;

    case RIGHT_BRACE_N:
      gen_brace_list();
      return;
    case CONCAT_N: {
      int32_t n = op_arg1;
      gen_word(CONCAT_N);
      gen_word(n);
      for (int32_t i = 0; i < n; ++i) gen_word(pop_operand());
      emit_target();
      retargetable = true;
      last_op = op;
      return;
    }

    case PLUS:
    case MULTIPLY:
    case DIVIDE:
    case POWER:
      gen_arith(op);
      return;
    case FLOOR:
      gen_floor();
      return;
    case UMINUS:
      gen_uminus();
      return;
    case PLATFORM:
      // The value is a compile-time literal, so no instruction is written and there is nothing to
      // retarget.
      push_result(new_int_literal(1));
      retargetable = false;
      last_op = op;
      return;

    case SC1_AND:
    case SC1_OR: {
      int32_t a = pop_operand();
      gen_word(op);
      gen_word(a);
      emit_target();
      // The result must stay in this temporary, because the second half of the `and` or `or`
      // stores into the same one.
      retargetable = false;
      last_op = op;
      return;
    }
    case SC2_AND:
    case SC2_OR: {
      int32_t b = pop_operand();
      int32_t t = pop_operand();
      // t is the target of the matching SC1 request, so both ways through the expression leave
      // their value in it. retargetable stays false below: redirecting this store alone would lose
      // the value of the short-circuit path.
      keep_temp(t);
      gen_word(op);
      gen_word(b);
      gen_word(t);
      mark_integer(t);
      push_result(t);
      retargetable = false;
      last_op = op;
      return;
    }
    case SC2_NULL: {
      int32_t b = pop_operand();
      // Emits nothing: the entry under b is dropped and b alone becomes the result. It is claimed
      // again because popping released it.
      keep_temp(b);
      pop_operand();
      push_result(b);
      retargetable = false;
      last_op = op;
      return;
    }

    case FOR:
      gen_for();
      return;
    case ENDFOR_GENERAL:
    case ENDFOR_INT_UP1: {
      // These pops finally release the limit and increment that gen_for kept in use for the length
      // of the loop.
      int32_t inc = pop_operand();
      int32_t lim = pop_operand();
      gen_word(op);
      gen_word(op_arg2);
      gen_word(lim);
      gen_word(op_arg1);
      gen_word(inc);
      retargetable = false;
      last_op = op;
      return;
    }

    case REQ_DOLLAR: {
      // PLENGTH is chosen only at the first recorded level of a subscript on the left of an
      // assignment; deeper levels and ordinary expressions use LENGTH.
      int32_t o = in_lhs_subscript && subscript_stack.size() == 1 ? PLENGTH : LENGTH;
      gen_word(o);
      gen_word(subscript_stack.empty() ? 0 : subscript_stack.back());
      mark_integer(emit_target());
      retargetable = false;
      last_op = o;
      return;
    }

    case TRACE: {
      // The operand is popped even when tracing is off, so that the stack stays balanced while no
      // code is written.
      int32_t mode = pop_operand();
      if (options.trace) {
        gen_word(TRACE);
        gen_word(mode);
      }
      retargetable = false;
      last_op = op;
      return;
    }

    default:
      unknown_opcode(op);
  }
}

// ---- Routine switching ----

void init_top_level() {
  top_level_routine = toplevel_sym;
  SymEntry& t = sym(top_level_routine);
  if (!t.is_routine_entry) t.extend_routine();
  t.num_args = 0;
  t.temps = 0;
  t.code.clear();
  t.linetab.clear();
  t.firstline = 1;
  enter_top_level();
}

// While a routine is compiled, the top-level code and line table wait in the top-level
// entry without their final form; finish_top_level gives them that.
void enter_top_level() {
  // current_routine is 0 on the call from init_top_level after emitter_init, when there is no
  // finished routine to store. Otherwise leave_top_level must have run first: with the top level
  // still current, its code would come back with a length word in front.
  if (current_routine != 0) {
    line_table.push_back(-2);
    SymEntry& r = sym(current_routine);
    r.code.clear();
    r.code.reserve(il_code.size() + 1);
    // The stored code starts with its length, so the word at one-based position p is found at
    // index p.
    r.code.push_back(int32_t(il_code.size()));
    r.code.insert(r.code.end(), il_code.begin(), il_code.end());
    r.linetab = std::move(line_table);
  }
  SymEntry& t = sym(top_level_routine);
  il_code = std::move(t.code);
  line_table = std::move(t.linetab);
  t.code.clear();
  t.linetab.clear();
  current_routine = top_level_routine;
  // The last instruction of the restored code must not be rewritten by the next request, so it is
  // forgotten.
  last_op = -1;
}

// Parks the buffers but leaves current_routine alone. The caller has to set it to the new routine
// before temporaries are taken, or they would join the top level's list.
void leave_top_level() {
  last_line = -1;
  SymEntry& t = sym(top_level_routine);
  t.code = std::move(il_code);
  t.linetab = std::move(line_table);
  // A moved-from vector has an unspecified content, so both buffers are cleared explicitly before
  // the routine starts filling them.
  il_code.clear();
  line_table.clear();
  last_op = -1;
}

void finish_top_level() {
  // Ends the line table with the same -2 mark as a stored routine. A second call would append
  // another mark, so this runs once, after the last top-level code.
  line_table.push_back(-2);
  SymEntry& t = sym(top_level_routine);
  t.code.clear();
  t.code.push_back(int32_t(il_code.size()));
  t.code.insert(t.code.end(), il_code.begin(), il_code.end());
  t.linetab = line_table;
}

void emitter_init() {
  il_code.clear();
  line_table.clear();
  operand_stack.clear();
  subscript_stack.clear();
  forward_jumps.clear();
  last_op = -1;
  op_arg1 = op_arg2 = 0;
  lhs_pointer_temp = lhs_copy_temp = 0;
  // Must be 0 before init_top_level, because enter_top_level would otherwise store the empty
  // buffers into an entry left from an earlier compilation.
  current_routine = 0;
  top_level_routine = 0;
  last_line = -1;
  temp_count = 0;
  retargetable = in_lhs_subscript = constant_while = false;
}
