// Expressions: one routine per precedence level, lowest first:
//   Expr           and / or / xor (mixed freely; and/or short-circuit inside conditions)
//   parse_relation < > <= >= = !=  (chains compare the previous result)
//   parse_concat   &               (a run of n operands is one CONCAT_N)
//   parse_sum      + -
//   parse_term     * /
//   parse_unary    - + not         (the operand is a factor)
//   parse_factor   names, subscripts, slices, '$', literals, {...}, (...), calls
#include "compiler/expr_parser.h"

#include <string>

#include "compiler/emitter.h"
#include "compiler/stmt_parser.h"
#include "core/opcodes.h"
#include "lexer/options.h"
#include "lexer/source_files.h"
#include "lexer/symtab.h"
#include "support/diagnostics.h"
#include "support/messages.h"

bool has_put_back = false;
Token put_back_token{0, 0};
int32_t condition_depth = 0, last_sc_op = 0, last_sc_jump = 0, factor_count = 0;
int32_t assign_target = 0, target_ref_depth = -1, callee_effects = 0;
bool sc_emitted = false;

// ---- Nesting limit ----

// Each nested expression or statement list costs a few hundred bytes of the host stack; a
// hostile source (thousands of '(' on one line) is refused before the stack runs out.
static int32_t nesting = 0;
constexpr int32_t kMaxNesting = 10000;

NestingGuard::NestingGuard() {
  if (++nesting > kMaxNesting) compile_error("program is nested too deeply");
}
NestingGuard::~NestingGuard() { --nesting; }

void expr_parser_init() {
  has_put_back = false;
  put_back_token = Token{0, 0};
  condition_depth = last_sc_op = last_sc_jump = factor_count = 0;
  assign_target = callee_effects = 0;
  target_ref_depth = -1;
  sc_emitted = false;
  nesting = 0;
}

// ---- Token helpers ----

Token get_token() {
  if (has_put_back) {
    has_put_back = false;
    return put_back_token;
  }
  return Scanner();
}

void unget_token(Token t) {
  put_back_token = t;
  has_put_back = true;
}

void expect_token(int32_t code) {
  Token t = get_token();
  if (t.code != code)
    compile_error(msg_format(MSG_EXPECTED_POSSIBLY, token_name(code), token_name(t.code)));
}

// ---- Names ----

void check_declared(int32_t s) {
  const SymEntry& e = symtab[s];
  if (e.scope == SC_UNDEFINED) compile_error(msg_format(MSG_NOT_DECLARED, e.name.c_str()));
  if (e.scope != SC_MULTIPLY_DEFINED) return;
  // The globals that made the name ambiguous are the global entries of the same name further
  // down its hash chain; they are listed from the last found to the first.
  std::string text = msg_format(MSG_NEED_NAMESPACE, e.name.c_str(), e.name.c_str());
  std::vector<int32_t> found;
  for (int32_t g = e.samehash; g != 0; g = symtab[g].samehash)
    if (symtab[g].scope == SC_GLOBAL && symtab[g].name == e.name) found.push_back(g);
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    int32_t f = symtab[*it].file_no;
    text += "    ";
    if (f >= 0 && f < int32_t(file_name.size())) text += file_name[f];
    text += "\n";
  }
  compile_error(text);
}

void wrong_arg_count(int32_t r, const char* only) {
  const SymEntry& e = symtab[r];
  compile_error(msg_format(MSG_TAKES_ARGS, e.name.c_str(), only, int(e.num_args),
                           e.num_args == 1 ? "" : "s"));
}

void note_call_effects(int32_t r, bool is_func_token) {
  int32_t e = symtab[r].effect;
  if (e == 0) return;
  // Only a routine declared after the target can have been compiled with code that assigns it.
  if (r > assign_target) callee_effects |= e;
  symtab[current_routine].effect |= e;
  if (condition_depth > 0 && sc_emitted && is_func_token) {
    const std::string& fname =
        current_file_no >= 0 && current_file_no < int32_t(file_name.size())
            ? file_name[current_file_no] : std::string();
    add_warning(msg_format(MSG_SHORT_CIRCUIT, fname.c_str(), int(line_number),
                           symtab[r].name.c_str()));
  }
}

// ---- Calls ----

// args -> [ Expr { ',' Expr } ] ')'   with exactly num_args expressions
void parse_args(int32_t r) {
  int32_t n = symtab[r].num_args;
  --condition_depth;
  for (int32_t i = 1; i <= n; ++i) {
    Expr();
    if (i < n) {
      Token t = get_token();
      if (t.code != tok::COMMA) {
        if (t.code == tok::RIGHT_PAREN) wrong_arg_count(r, "");
        unget_token(t);
        expect_token(tok::COMMA);
      }
    }
  }
  Token t = get_token();
  ++condition_depth;
  if (t.code != tok::RIGHT_PAREN) {
    if (t.code == tok::COMMA) wrong_arg_count(r, msg(MSG_ONLY));
    unget_token(t);
    expect_token(tok::RIGHT_PAREN);
  }
}

// Requests the call itself once its arguments are on the operand stack.
static void gen_call(int32_t r) {
  if (symtab[r].scope == SC_PREDEF) {
    gen_op(symtab[r].opcode);
  } else {
    op_arg1 = r;
    gen_op(op::PROC);
    if (options.trace) gen_op(op::UPDATE_GLOBALS);
  }
}

// function-call -> name '(' args
static void parse_function_call(Token t) {
  int32_t r = t.value;
  note_call_effects(r, t.code == tok::FUNC || t.code == tok::QUALIFIED_FUNC);
  expect_token(tok::LEFT_PAREN);
  parse_args(r);
  gen_call(r);
}

// variable -> name { '[' Expr ']' } [ '[' Expr '..' Expr ']' ]
static void parse_variable(int32_t s) {
  check_declared(s);
  symtab[s].usage |= U_READ;
  init_check(s, true);
  push_operand(s);
  if (s == assign_target) target_ref_depth = 0;

  --condition_depth;
  Token t = get_token();
  subscript_stack.push_back(s);
  while (t.code == tok::LEFT_SQUARE) {
    if (target_ref_depth >= 0) ++target_ref_depth;
    int32_t saved_factors = factor_count, saved_depth = target_ref_depth;
    Expr();
    t = get_token();
    if (t.code == tok::SLICE) {
      // A slice ends the chain of selectors.
      Expr();
      gen_op(op::RHS_SLICE);
      expect_token(tok::RIGHT_SQUARE);
      t = get_token();
      break;
    }
    unget_token(t);
    expect_token(tok::RIGHT_SQUARE);
    subscript_stack.pop_back();
    gen_op(op::RHS_SUBS);   // pushes the element on subscript_stack for a following '$'
    factor_count = saved_factors;
    target_ref_depth = saved_depth;
    t = get_token();
  }
  subscript_stack.pop_back();
  unget_token(t);
  ++condition_depth;
}

// ---- Expression levels ----

// expr-list -> [ Expr { ',' Expr } ]   (before '}')
int32_t parse_expr_list() {
  Token t = get_token();
  unget_token(t);
  if (t.code == tok::RIGHT_BRACE) return 0;
  int32_t n = 0;
  --condition_depth;
  do {
    Expr();
    t = get_token();
    ++n;
  } while (t.code == tok::COMMA);
  ++condition_depth;
  unget_token(t);
  return n;
}

void parse_factor() {
  ++factor_count;
  Token t = get_token();
  switch (t.code) {
    case tok::VARIABLE:
    case tok::QUALIFIED_VARIABLE:
      parse_variable(t.value);
      break;
    case tok::DOLLAR:
      if (subscript_stack.empty()) compile_error(msg(MSG_DOLLAR_PLACE));
      gen_op(REQ_DOLLAR);
      break;
    case tok::ATOM:
    case tok::STRING:
      push_operand(t.value);
      break;
    case tok::LEFT_BRACE: {
      int32_t n = parse_expr_list();
      expect_token(tok::RIGHT_BRACE);
      op_arg1 = n;
      gen_op(op::RIGHT_BRACE_N);
      break;
    }
    case tok::LEFT_PAREN:
      Expr();
      expect_token(tok::RIGHT_PAREN);
      break;
    case tok::FUNC:
    case tok::TYPE:
    case tok::QUALIFIED_FUNC:
    case tok::QUALIFIED_TYPE:
      parse_function_call(t);
      break;
    default:
      compile_error(msg_format(MSG_EXPECTED_EXPR, token_name(t.code)));
  }
}

void parse_unary() {
  Token t = get_token();
  switch (t.code) {
    case tok::MINUS:
      parse_factor();
      gen_op(op::UMINUS);
      break;
    case tok::NOT:
      parse_factor();
      gen_op(op::NOT);
      break;
    case tok::PLUS:
      parse_factor();
      break;
    default:
      unget_token(t);
      parse_factor();
  }
}

Token parse_term() {
  parse_unary();
  Token t = get_token();
  while (t.code == tok::MULTIPLY || t.code == tok::DIVIDE) {
    parse_unary();
    gen_op(t.code);
    t = get_token();
  }
  return t;
}

Token parse_sum() {
  Token t = parse_term();
  while (t.code == tok::PLUS || t.code == tok::MINUS) {
    int32_t opc = t.code;
    t = parse_term();
    gen_op(opc);
  }
  return t;
}

Token parse_concat() {
  Token t = parse_sum();
  int32_t i = 0;
  while (t.code == tok::CONCAT) {
    t = parse_sum();
    ++i;
  }
  if (i == 1) {
    gen_op(op::CONCAT);
  } else if (i > 1) {
    op_arg1 = i + 1;
    gen_op(op::CONCAT_N);
  }
  return t;
}

Token parse_relation() {
  Token t = parse_concat();
  while (t.code >= tok::LESS && t.code <= tok::GREATER) {
    int32_t opc = t.code;
    t = parse_concat();
    gen_op(opc);
  }
  return t;
}

// Inside a condition (condition_depth > 0) `and`/`or` short-circuit in two stages: SC1 tests
// the left operand and jumps past the right one; SC2 combines, or SC2_NULL leaves the right
// operand as the condition when the condition ends right after it (then/do follows).
void Expr() {
  NestingGuard guard;
  int32_t id = -1, jump = 0;
  for (;;) {
    bool short_circuit = (id == tok::AND || id == tok::OR) && condition_depth > 0;
    if (short_circuit) {
      gen_op(id == tok::OR ? op::SC1_OR : op::SC1_AND);
      jump = forward_jump();
      sc_emitted = true;
    }
    Token t = parse_relation();
    if (id != -1) {
      if (short_circuit) {
        if (t.code == tok::THEN || t.code == tok::DO) {
          gen_op(op::SC2_NULL);
          last_sc_op = id;
        } else {
          gen_op(id == tok::OR ? op::SC2_OR : op::SC2_AND);
        }
        patch_word(jump, next_position());
      } else {
        gen_op(id);
      }
    }
    id = t.code;
    if (id != tok::OR && id != tok::AND && id != tok::XOR) {
      unget_token(t);
      last_sc_jump = jump;
      return;
    }
  }
}
