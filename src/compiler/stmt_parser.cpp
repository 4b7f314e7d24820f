// Statements and their control flow. Jump words are appended as placeholders and patched once
// their target is known; ELSE and exit jumps wait in if_jumps / exit_jumps until the end of
// their statement.
#include "compiler/stmt_parser.h"

#include "compiler/declarations.h"
#include "compiler/emitter.h"
#include "core/opcodes.h"
#include "lexer/keylist.h"
#include "lexer/options.h"
#include "lexer/source_files.h"
#include "lexer/symtab.h"
#include "support/diagnostics.h"
#include "support/messages.h"

int32_t block_level = 0, loop_depth = 0;
std::vector<int32_t> if_jumps, exit_jumps, init_known;
bool return_seen = false;

void stmt_parser_init() {
  block_level = loop_depth = 0;
  if_jumps.clear();
  exit_jumps.clear();
  init_known.clear();
  return_seen = false;
}

void Statement_list() {
  NestingGuard guard;
  ++block_level;
  for (bool more = true; more;) {
    Token t = get_token();
    switch (t.code) {
      case tok::VARIABLE:
      case tok::QUALIFIED_VARIABLE:
        begin_line(true);
        parse_assignment(t);
        break;
      case tok::PROC:
      case tok::QUALIFIED_PROC:
        begin_line(true);
        parse_call_statement(t);
        break;
      case tok::IF: begin_line(true); parse_if(); break;
      case tok::FOR: begin_line(true); parse_for(); break;
      case tok::RETURN: begin_line(true); parse_return(); break;
      case tok::EXIT: begin_line(true); parse_exit(); break;
      case tok::WHILE: begin_line(true); parse_while(); break;
      case tok::QUESTION_MARK: begin_line(true); parse_print(); break;
      default:
        unget_token(t);
        more = false;
    }
  }
  --block_level;
  forget_inits();
}

// ---- if ----

static void patch_to_here(int32_t false_jump, int32_t and_jump) {
  patch_word(false_jump, next_position());
  if (and_jump != 0) patch_word(and_jump, next_position());
}

// condition 'then' statements. false_jump: the word taken when the condition fails; and_jump:
// the first-stage jump of a condition ending in `and`, which fails the same way.
static void parse_if_branch(int32_t& false_jump, int32_t& and_jump) {
  ++condition_depth;
  sc_emitted = false;
  last_sc_op = 0;
  Expr();
  gen_op(op::IF);
  false_jump = forward_jump();
  and_jump = 0;
  if (last_sc_op == tok::OR) {
    patch_word(last_sc_jump - 3, op::SC1_OR_IF);
    patch_word(last_sc_jump, next_position());
  } else if (last_sc_op == tok::AND) {
    patch_word(last_sc_jump - 3, op::SC1_AND_IF);
    and_jump = last_sc_jump;
  }
  --condition_depth;
  expect_token(tok::THEN);
  Statement_list();
}

// Leaves the branch just compiled for the end of the whole if statement.
static void jump_to_end_of_if() {
  gen_op(op::ELSE);
  if_jumps.push_back(forward_jump());
}

void parse_if() {
  size_t base = if_jumps.size();
  int32_t false_jump, and_jump;
  parse_if_branch(false_jump, and_jump);
  Token t = get_token();
  while (t.code == tok::ELSIF) {
    jump_to_end_of_if();
    patch_to_here(false_jump, and_jump);
    begin_line(true);
    parse_if_branch(false_jump, and_jump);
    t = get_token();
  }
  if (t.code == tok::ELSE) {
    begin_line(true);
    jump_to_end_of_if();
    patch_to_here(false_jump, and_jump);
    Statement_list();
  } else {
    unget_token(t);
    patch_to_here(false_jump, and_jump);
  }
  expect_token(tok::END);
  expect_token(tok::IF);
  for (size_t i = base; i < if_jumps.size(); ++i) patch_word(if_jumps[i], next_position());
  if_jumps.resize(base);
}

// ---- loops ----

static void patch_exits(size_t base) {
  for (size_t i = base; i < exit_jumps.size(); ++i) patch_word(exit_jumps[i], next_position());
  exit_jumps.resize(base);
}

// top: [c] WHILE c Jexit, body, ENDWHILE top, Jexit:
void parse_while() {
  int32_t top = next_position();
  ++condition_depth;
  sc_emitted = false;
  last_sc_op = 0;
  Expr();
  expect_token(tok::DO);
  constant_while = false;
  gen_op(op::WHILE);
  --condition_depth;
  int32_t exit_word = constant_while ? 0 : forward_jump();
  size_t base = exit_jumps.size();
  ++loop_depth;
  if (last_sc_op == tok::OR) {
    patch_word(last_sc_jump - 3, op::SC1_OR_IF);
    patch_word(last_sc_jump, next_position());
  } else if (last_sc_op == tok::AND) {
    patch_word(last_sc_jump - 3, op::SC1_AND_IF);
    exit_jumps.push_back(last_sc_jump);
  }
  Statement_list();
  expect_token(tok::END);
  expect_token(tok::WHILE);
  begin_line(true);
  gen_op(op::ENDWHILE);
  --loop_depth;
  gen_word(top);
  if (exit_word != 0) patch_word(exit_word, next_position());
  patch_exits(base);
}

// [ini] [lim] [inc] FOR inc lim ini routine v Jexit, body, ENDFOR... body lim v inc, Jexit:
void parse_for() {
  Token t = get_token();
  if (t.code != tok::VARIABLE && t.code != tok::FUNC && t.code != tok::TYPE &&
      t.code != tok::PROC)
    compile_error(msg(MSG_LOOP_VAR_EXPECTED));
  expect_token(tok::EQUALS);
  Expr();
  expect_token(tok::TO);
  size_t base = exit_jumps.size();
  ++loop_depth;
  Expr();
  bool by_one;
  Token t2 = get_token();
  if (t2.code == tok::BY) {
    Expr();
    by_one = false;
  } else {
    push_operand(new_int_literal(1));
    by_one = true;
    unget_token(t2);
  }

  int32_t v = t.value;
  if (current_routine == top_level_routine) {
    defined_yet(v);
    if (symtab[v].scope == SC_GLOBAL || symtab[v].scope == SC_PREDEF) {
      // A global of another file or a built-in name: the loop variable hides it.
      int32_t h = symtab[v].hashval;
      v = new_entry(symtab[v].name, 0, 0, tok::VARIABLE, h, buckets[h], 0);
      buckets[h] = v;
    }
    symtab[v].scope = SC_GLOOP_VAR;
    symtab[v].vtype = object_type;
  } else {
    v = SetPS(v, object_type, private_count);
    ++private_count;
    symtab[v].scope = SC_LOOP_VAR;
  }
  symtab[v].usage |= U_READ | U_WRITTEN;

  op_arg1 = v;
  gen_op(op::FOR);
  gen_word(v);
  expect_token(tok::DO);
  int32_t exit_word = next_position();
  gen_word(0);
  if (options.trace) {
    gen_op(op::DISPLAY_VAR);
    gen_word(v);
  }
  Statement_list();
  expect_token(tok::END);
  expect_token(tok::FOR);
  begin_line(true);
  op_arg1 = v;
  op_arg2 = exit_word + 1;
  gen_op(by_one ? op::ENDFOR_INT_UP1 : op::ENDFOR_GENERAL);
  patch_word(exit_word, next_position());
  patch_exits(base);
  --loop_depth;
  if (options.trace) {
    gen_op(op::ERASE_SYMBOL);
    gen_word(v);
  }
  hide(v);
}

// ---- return, exit, ? ----

// The token after a statement, left in place for the next one.
static int32_t peek_code() {
  Token t = get_token();
  unget_token(t);
  return t.code;
}

void parse_return() {
  if (current_routine == top_level_routine) compile_error(msg(MSG_RETURN_OUTSIDE));
  if (options.trace) {
    gen_op(op::ERASE_PRIVATE_NAMES);
    gen_word(current_routine);
  }
  if (symtab[current_routine].token == tok::PROC) {
    gen_op(op::RETURNP);
  } else {
    Expr();
    return_seen = true;
    gen_op(op::RETURNF);
  }
  warn_unreachable(peek_code(), "return");
}

void parse_exit() {
  if (loop_depth == 0) compile_error(msg(MSG_EXIT_STATEMENT_OUTSIDE));
  gen_op(op::EXIT);
  exit_jumps.push_back(forward_jump());
  warn_unreachable(peek_code(), "exit");
}

void parse_print() {
  push_operand(new_int_literal(1));   // standard output
  Expr();
  gen_op(op::QPRINT);
  symtab[current_routine].effect |= EFFECT_OUTSIDE;
}

void warn_unreachable(int32_t code, const char* keyword) {
  if (code == tok::END || code == tok::ELSE || code == tok::ELSIF || code == tok::END_OF_FILE)
    return;
  std::string fname = current_file_no >= 0 && current_file_no < int32_t(file_name.size())
                          ? name_part(file_name[current_file_no]) : std::string();
  add_warning(msg_format(MSG_NEVER_EXECUTED, fname.c_str(), int(line_number), keyword));
}

// ---- initialisation and type checks ----

// A variable is checked at its first read in a block and then known to be set until that
// block ends; an assignment marks it known without a check. What a short-circuit may skip
// is not remembered.
void init_check(int32_t v, bool read) {
  const SymEntry& e = symtab[v];
  if (e.mode != M_NORMAL || e.scope == SC_LOOP_VAR || e.scope == SC_GLOOP_VAR) return;
  bool file_level = e.scope == SC_LOCAL || e.scope == SC_GLOBAL;
  if (file_level) {
    if (e.obj != NOVALUE) return;
  } else if (e.varnum < symtab[current_routine].num_args) {
    return;   // parameters always hold a value
  }
  if (e.initlevel != -1) return;
  if (read) {
    gen_op(file_level ? op::GLOBAL_INIT_CHECK : op::PRIVATE_INIT_CHECK);
    gen_word(v);
  }
  if (!(condition_depth > 0 && sc_emitted)) {
    init_known.push_back(v);
    symtab[v].initlevel = block_level;
  }
}

void forget_inits() {
  while (!init_known.empty() && symtab[init_known.back()].initlevel > block_level) {
    symtab[init_known.back()].initlevel = -1;
    init_known.pop_back();
  }
}

static bool is_builtin_type(int32_t t) {
  return is_object_type(t) || is_atom_type(t) || is_integer_type(t) || is_sequence_type(t);
}

// The declared type of the single parameter of user-defined type t.
static int32_t param_type(int32_t t) {
  int32_t p = symtab[t].next;
  return p != 0 ? symtab[p].vtype : 0;
}

static void gen_check(int32_t check, int32_t v) {
  op_arg1 = v;
  gen_op(check);
}

void emit_type_check(int32_t v) {
  int32_t t = symtab[v].vtype;
  if (t == 0 || is_object_type(t)) return;
  bool user_type = !is_builtin_type(t);
  if (options.type_check) {
    if (is_integer_type(t)) {
      gen_check(op::INTEGER_CHECK, v);
    } else if (is_sequence_type(t)) {
      gen_check(op::SEQUENCE_CHECK, v);
    } else if (is_atom_type(t)) {
      gen_check(op::ATOM_CHECK, v);
    } else {
      if (is_integer_type(param_type(t))) gen_check(op::INTEGER_CHECK, v);
      push_operand(v);
      op_arg1 = t;
      gen_op(op::PROC);
      gen_op(op::TYPE_CHECK);
    }
  } else if (is_sequence_type(t) || (user_type && is_sequence_type(param_type(t)))) {
    gen_check(op::SEQUENCE_CHECK, v);
  } else if (is_integer_type(t) || (user_type && is_integer_type(param_type(t)))) {
    gen_check(op::INTEGER_CHECK, v);
  }
}
