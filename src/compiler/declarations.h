// The program level of the parser: declarations of variables, constants and routines,
// with/without options, include statements and the top-level statements.
#pragma once
#include <cstdint>

// Compiles the whole program up to the end of the main file and closes the top-level code.
void parse_program();

// kind: the token that began the declaration (PROCEDURE, FUNCTION or TYPE_DECL).
void parse_routine(int32_t kind, bool is_global);

// type: symbol of the declared type, or 0 for `constant`.
void parse_declarations(int32_t type, bool is_global);

// One private declaration inside a routine (after its type name).
void parse_private_declarations(int32_t type);

// Makes the name of s a private of current_routine with varnum n and vtype type.
int32_t SetPS(int32_t s, int32_t type, int32_t n);

// The rest of a `with` (on = 1) or `without` (on = 0) statement.
void set_option(int on);

// Privates given out so far in the routine being compiled (parameters, privates and its
// for-loop variables); the next free varnum.
extern int32_t private_count;

// Largest frame (stack_space) of any routine compiled so far; 1 initially.
extern int32_t max_stack_space;

// Resets the declaration parser's state (start of compilation).
void declarations_init();
