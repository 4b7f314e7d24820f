#include "compiler/declarations.h"

int32_t private_count = 0;
int32_t max_stack_space = 1;

void declarations_init() { private_count = 0; max_stack_space = 1; }
void parse_program() {}
void parse_routine(int32_t, bool) {}
void parse_declarations(int32_t, bool) {}
void parse_private_declarations(int32_t) {}
int32_t SetPS(int32_t s, int32_t, int32_t) { return s; }
void set_option(int) {}
