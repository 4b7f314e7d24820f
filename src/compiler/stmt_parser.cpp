#include "compiler/stmt_parser.h"

int32_t block_level = 0, loop_depth = 0;
std::vector<int32_t> if_jumps, exit_jumps, init_known;
bool return_seen = false;

void stmt_parser_init() {
  block_level = loop_depth = 0;
  if_jumps.clear(); exit_jumps.clear(); init_known.clear();
  return_seen = false;
}

void Statement_list() {}
void parse_assignment(Token) {}
void parse_call_statement(Token) {}
void parse_if() {}
void parse_while() {}
void parse_for() {}
void parse_return() {}
void parse_exit() {}
void parse_print() {}
void init_check(int32_t, bool) {}
void forget_inits() {}
void emit_type_check(int32_t) {}
void warn_unreachable(int32_t, const char*) {}
