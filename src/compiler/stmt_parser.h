// The statement parser: assignments (plain, subscripted, sliced, op=), procedure calls,
// if/elsif/else, while, for, exit, return and '?'. It lays out control flow with forward jump
// words that it back-patches, decides where type and initialisation checks go, and warns
// about statements that can never run.
#pragma once
#include <cstdint>
#include <vector>

#include "compiler/expr_parser.h"

// ---- Statement parser state ----
extern int32_t block_level;              // nesting of statement lists (0 top level, 1 routine body)
extern int32_t loop_depth;               // enclosing while/for loops
extern std::vector<int32_t> if_jumps;    // ELSE jump words to patch to the end of their if
extern std::vector<int32_t> exit_jumps;  // exit (and while-and) jump words to patch past the loop
extern std::vector<int32_t> init_known;  // variables known to be initialised, innermost last
extern bool return_seen;                 // a return with a value was compiled

// Resets the state above (start of compilation).
void stmt_parser_init();

// Parses statements until a token that cannot start one (it is put back).
void Statement_list();

// t is the name token already read.
void parse_assignment(Token t);
void parse_call_statement(Token t);

// The keyword (or '?') has been read.
void parse_if();
void parse_while();
void parse_for();
void parse_return();
void parse_exit();
void parse_print();

// Initialisation bookkeeping for variable v; read: the statement reads v (may emit a check).
void init_check(int32_t v, bool read);
// Drops knowledge of initialisation that belongs to blocks that have ended.
void forget_inits();
// The type check of variable v after it has received a value.
void emit_type_check(int32_t v);
// Warning about a statement after return/exit/abort(), unless code ends the block.
void warn_unreachable(int32_t code, const char* keyword);
