// The expression parser: recursive descent over the tokens of one expression, turning it into
// emitter requests. It also keeps the parser's one-token put-back, the short-circuit
// bookkeeping for `and`/`or` in if/while conditions, and the facts about an assignment's
// right-hand side that the assignment parser needs (self references and callee effects).
//
// Every expression routine leaves the symbol holding its value on top of `operand_stack`.
#pragma once
#include <cstdint>

#include "lexer/scanner.h"   // Token

// ---- Parser state shared with the statement and declaration parsers ----
extern bool has_put_back;          // put_back_token holds a token
extern Token put_back_token;       // one token returned by unget_token
extern int32_t condition_depth;    // > 0 inside an if/elsif/while condition, outside brackets
extern bool sc_emitted;            // a first-stage short-circuit was emitted in this condition
extern int32_t last_sc_op;         // AND/OR when the condition ended right after its right operand
extern int32_t last_sc_jump;       // jump word of the last first-stage short-circuit, or 0
extern int32_t factor_count;       // factors parsed since reset, outside subscripts
extern int32_t assign_target;      // variable assigned by the statement being compiled
extern int32_t target_ref_depth;   // -1, or subscripts applied where the RHS reads the target
extern int32_t callee_effects;     // effect bits of RHS calls that may change assign_target

// Resets the state above (start of compilation).
void expr_parser_init();

// Counts nested expressions and statement lists while alive; too deep a nesting is a compile
// error rather than an overflow of the host stack.
struct NestingGuard {
  NestingGuard();
  ~NestingGuard();
};

// ---- Token helpers ----
Token get_token();                 // the put-back token, else the scanner's next token
void unget_token(Token t);         // one slot; a second put-back replaces the first
void expect_token(int32_t code);   // get a token; a syntax error unless it has this code

// ---- Expressions ----
void Expr();                       // full expression; the token after it is put back
Token parse_relation();            // each level returns the first token not its own
Token parse_concat();
Token parse_sum();
Token parse_term();
void parse_unary();
void parse_factor();
int32_t parse_expr_list();         // comma-separated expressions up to (not including) '}'
void parse_args(int32_t r);        // arguments of a call of r, after its '('

// Reports a use of an undeclared (scope 9) or ambiguous (scope 10) name.
void check_declared(int32_t s);
// Reports a call with the wrong number of arguments; only is "" or "only ".
[[noreturn]] void wrong_arg_count(int32_t r, const char* only);
// The side-effect bookkeeping of a call of routine r (its effect joins current_routine's);
// is_func_token: the call's token is FUNC/QUALIFIED_FUNC (may warn about short-circuiting).
void note_call_effects(int32_t r, bool is_func_token);
