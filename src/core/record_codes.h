// Codes the front end writes into symbol records and the core reads back: record size,
// modes, scopes and the tokens that mark routines, variables and namespaces. Both sides take
// them from here; the scanner's token list (lexer/tokens.h) refers to the same values.
#pragma once
#include <cstdint>

// Size in bytes of one symbol record; record i of the symbol block starts at block + 52 * i.
constexpr uint32_t kSymRecSize = 52;

// Symbol modes.
constexpr uint8_t M_NORMAL = 1, M_CONSTANT = 2, M_TEMP = 3;

// Scope codes of named symbols.
constexpr int32_t SC_LOOP_VAR = 2;          // for-loop variable inside a routine
constexpr int32_t SC_PRIVATE = 3;           // private variable or parameter
constexpr int32_t SC_GLOOP_VAR = 4;         // for-loop variable at top level
constexpr int32_t SC_LOCAL = 5;             // visible in its own file only
constexpr int32_t SC_GLOBAL = 6;            // visible in every file
constexpr int32_t SC_PREDEF = 7;            // built-in routine or type
constexpr int32_t SC_KEYWORD = 8;
constexpr int32_t SC_UNDEFINED = 9;         // used but not declared
constexpr int32_t SC_MULTIPLY_DEFINED = 10; // global in several other files, no namespace
// For a temporary, `scope` is its in-use flag instead.
constexpr int32_t TEMP_FREE = 0, TEMP_IN_USE = 1;

// Tokens kept in records: a routine record has mode M_NORMAL and one of the first three.
constexpr int32_t TOK_PROC = 27, TOK_FUNC = 501, TOK_TYPE = 504;
constexpr int32_t TOK_VARIABLE = -100;      // a variable's record
constexpr int32_t TOK_NAMESPACE = 523;      // a namespace; its value is the file number
