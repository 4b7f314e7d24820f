#include "compiler/expr_parser.h"

#include <cstdlib>

bool has_put_back = false;
Token put_back_token{0, 0};
int32_t condition_depth = 0, last_sc_op = 0, last_sc_jump = 0, factor_count = 0;
int32_t assign_target = 0, target_ref_depth = -1, callee_effects = 0;
bool sc_emitted = false;

void expr_parser_init() {
  has_put_back = false;
  condition_depth = last_sc_op = last_sc_jump = factor_count = 0;
  assign_target = callee_effects = 0;
  target_ref_depth = -1;
  sc_emitted = false;
}

Token get_token() {
  if (has_put_back) { has_put_back = false; return put_back_token; }
  return Token{-21, 0};
}
void unget_token(Token t) { put_back_token = t; has_put_back = true; }
void expect_token(int32_t) {}
void Expr() {}
Token parse_relation() { return get_token(); }
Token parse_concat() { return get_token(); }
Token parse_sum() { return get_token(); }
Token parse_term() { return get_token(); }
void parse_unary() {}
void parse_factor() {}
int32_t parse_expr_list() { return 0; }
void parse_args(int32_t) {}
void check_declared(int32_t) {}
void wrong_arg_count(int32_t, const char*) { std::abort(); }
void note_call_effects(int32_t, bool) {}
