// Assignment and procedure-call statements.
#include "compiler/emitter.h"
#include "compiler/stmt_parser.h"
#include "core/opcodes.h"
#include "lexer/keylist.h"
#include "lexer/options.h"
#include "lexer/symtab.h"
#include "support/diagnostics.h"
#include "support/messages.h"

// The binary operation an op= token requests; 0 for '='.
static int32_t op_of_assign(int32_t code) {
  switch (code) {
    case tok::PLUS_EQUALS: return op::PLUS;
    case tok::MINUS_EQUALS: return op::MINUS;
    case tok::MULTIPLY_EQUALS: return op::MULTIPLY;
    case tok::DIVIDE_EQUALS: return op::DIVIDE;
    case tok::CONCAT_EQUALS: return op::CONCAT;
    default: return 0;
  }
}

// assignment -> name { '[' Expr ']' } [ '[' Expr '..' Expr ']' ] ( '=' | op= ) Expr
//
// A target with two or more subscripts is updated through a pointer temporary made by
// LHS_SUBS1 at the second '['. When the right-hand side may see the target change under that
// pointer (it reads a shallower part of the target, or calls a routine that may assign it),
// the first step becomes LHS_SUBS1_COPY and the updated copy is assigned back at the end.
void parse_assignment(Token t) {
  assign_target = t.value;
  check_declared(assign_target);
  {
    SymEntry& e = symtab[assign_target];
    if (e.scope == SC_LOOP_VAR || e.scope == SC_GLOOP_VAR) compile_error(msg(MSG_ASSIGN_LOOP_VAR));
    if (e.mode == M_CONSTANT) compile_error(msg(MSG_ASSIGN_CONSTANT));
    if (e.scope == SC_LOCAL || e.scope == SC_GLOBAL)
      symtab[current_routine].effect |= int32_t(1) << (assign_target % 29);
    e.usage |= U_WRITTEN;
  }

  t = get_token();
  callee_effects = 0;
  push_operand(assign_target);
  subscript_stack.push_back(assign_target);
  int32_t subs = 0, first_pos = 0;
  bool slice = false;
  while (t.code == tok::LEFT_SQUARE) {
    if (in_lhs_subscript) {
      subscript_stack.pop_back();
      if (subs == 1) {
        first_pos = next_position();
        gen_op(op::LHS_SUBS1);
      } else {
        gen_op(op::LHS_SUBS);
      }
    }
    ++subs;
    if (subs == 1) init_check(assign_target, true);
    Expr();
    t = get_token();
    if (t.code == tok::SLICE) {
      Expr();
      expect_token(tok::RIGHT_SQUARE);
      t = get_token();
      slice = true;
      break;
    }
    unget_token(t);
    expect_token(tok::RIGHT_SQUARE);
    t = get_token();
    in_lhs_subscript = true;
  }
  in_lhs_subscript = false;

  int32_t opc = op_of_assign(t.code);
  if (t.code != tok::EQUALS && opc == 0) compile_error(msg(MSG_EXPECTED_ASSIGN_OP));

  if (subs == 0) {
    if (opc == 0) {
      Expr();
      init_check(assign_target, false);
      gen_op(op::ASSIGN);
    } else {
      init_check(assign_target, true);
      symtab[assign_target].usage |= U_READ;
      push_operand(assign_target);
      Expr();
      gen_op(opc);
      gen_op(op::ASSIGN);
    }
    emit_type_check(assign_target);
  } else {
    // The right-hand side is compiled before the element or slice is read.
    target_ref_depth = -1;
    factor_count = 0;
    Expr();

    bool unsafe = false;
    if (subs > 1) {
      int32_t bit = int32_t(1) << (assign_target % 29);
      unsafe = (symtab[assign_target].scope != SC_PRIVATE && (callee_effects & bit) != 0) ||
               (factor_count == 1 && target_ref_depth >= 0 &&
                target_ref_depth < subs + (slice ? 1 : 0));
      if (unsafe) patch_word(first_pos, op::LHS_SUBS1_COPY);
    }

    if (slice) {
      if (opc != 0) {
        gen_op(subs == 1 ? op::ASSIGN_OP_SLICE : op::PASSIGN_OP_SLICE);
        gen_op(opc);
      }
      gen_op(subs == 1 ? op::ASSIGN_SLICE : op::PASSIGN_SLICE);
    } else if (opc == 0) {
      gen_op(subs == 1 ? op::ASSIGN_SUBS : op::PASSIGN_SUBS);
    } else {
      gen_op(subs == 1 ? op::ASSIGN_OP_SUBS : op::PASSIGN_OP_SUBS);
      gen_op(opc);
      gen_op(subs == 1 ? op::ASSIGN_SUBS2 : op::PASSIGN_SUBS);
    }

    if (subs > 1) {
      if (unsafe) {
        push_operand(assign_target);
        push_operand(lhs_copy_temp);
        gen_op(op::ASSIGN);   // the updated copy replaces the variable's value
      } else {
        release_temp(lhs_copy_temp);
      }
    }
    if (options.type_check && !is_sequence_type(symtab[assign_target].vtype))
      emit_type_check(assign_target);
  }

  subscript_stack.pop_back();
  if (options.trace) {
    gen_op(op::DISPLAY_VAR);
    gen_word(assign_target);
  }
}

// call-statement -> procedure-name '(' args
void parse_call_statement(Token t) {
  int32_t r = t.value;
  expect_token(tok::LEFT_PAREN);
  if (symtab[r].effect != 0) symtab[current_routine].effect |= symtab[r].effect;
  parse_args(r);
  if (symtab[r].scope == SC_PREDEF) {
    gen_op(symtab[r].opcode);
    if (symtab[r].opcode == op::ABORT) {
      Token next = get_token();
      unget_token(next);
      warn_unreachable(next.code, "abort()");
    }
  } else {
    op_arg1 = r;
    gen_op(op::PROC);
    if (options.trace) gen_op(op::UPDATE_GLOBALS);
  }
}
