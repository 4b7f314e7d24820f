// Token codes of the scanner. Codes that coincide with IL opcode numbers carry the opcode's
// number (operators carry the opcode of their operation): the expression parser hands
// operator tokens to the emitter as opcodes, and the checks below keep the two lists in step.
#pragma once
#include <cstdint>

#include "core/opcodes.h"
#include "core/record_codes.h"

namespace tok {
enum Token : int32_t {
  LESS = 1, GREATEREQ = 2, EQUALS = 3, NOTEQ = 4, LESSEQ = 5, GREATER = 6,
  NOT = 7, AND = 8, OR = 9, MINUS = 10, PLUS = 11, MULTIPLY = 13, DIVIDE = 14, CONCAT = 15,
  XOR = 154,
  PLUS_EQUALS = 518, MINUS_EQUALS = 519, MULTIPLY_EQUALS = 520, DIVIDE_EQUALS = 521,
  CONCAT_EQUALS = 522, SLICE = 516,
  BANG = -1, ILLEGAL_CHAR = -20, END_OF_FILE = -21, DOLLAR = -22, COLON = -23,
  LEFT_BRACE = -24, RIGHT_BRACE = -25, LEFT_PAREN = -26, RIGHT_PAREN = -27,
  LEFT_SQUARE = -28, RIGHT_SQUARE = -29, COMMA = -30, QUESTION_MARK = -31,
  ATOM = 502, STRING = 503, VARIABLE = TOK_VARIABLE, FUNC = TOK_FUNC, PROC = TOK_PROC,
  TYPE = TOK_TYPE, NAMESPACE = TOK_NAMESPACE, QUALIFIED_VARIABLE = 515, QUALIFIED_FUNC = 524, QUALIFIED_PROC = 525,
  QUALIFIED_TYPE = 526,
  // keywords
  IF = 20, FOR = 21, ELSE = 23, WHILE = 47, EXIT = 61,
  END = 402, TO = 403, BY = 404, PROCEDURE = 405, FUNCTION = 406, THEN = 409, DO = 410,
  GLOBAL = 411, RETURN = 412, ELSIF = 413, TYPE_DECL = 415, CONSTANT = 416, INCLUDE = 417,
  WITH = 419, WITHOUT = 420,
};

// Operator tokens passed as opcodes, and keywords that share their opcode's number.
constexpr bool same_as_opcode(Token t, op::Opcode o) { return int32_t(t) == int32_t(o); }
static_assert(same_as_opcode(LESS, op::LESS) && same_as_opcode(GREATEREQ, op::GREATEREQ) &&
              same_as_opcode(EQUALS, op::EQUALS) && same_as_opcode(NOTEQ, op::NOTEQ) &&
              same_as_opcode(LESSEQ, op::LESSEQ) && same_as_opcode(GREATER, op::GREATER));
static_assert(same_as_opcode(NOT, op::NOT) && same_as_opcode(AND, op::AND) &&
              same_as_opcode(OR, op::OR) && same_as_opcode(XOR, op::XOR));
static_assert(same_as_opcode(MINUS, op::MINUS) && same_as_opcode(PLUS, op::PLUS) &&
              same_as_opcode(MULTIPLY, op::MULTIPLY) && same_as_opcode(DIVIDE, op::DIVIDE) &&
              same_as_opcode(CONCAT, op::CONCAT));
static_assert(same_as_opcode(IF, op::IF) && same_as_opcode(FOR, op::FOR) &&
              same_as_opcode(ELSE, op::ELSE) && same_as_opcode(WHILE, op::WHILE) &&
              same_as_opcode(EXIT, op::EXIT) && same_as_opcode(PROC, op::PROC));
}  // namespace tok

// Character classes of the scanner (negative) — operator characters map to their token.
namespace cc {
enum CharClass : int32_t {
  BANG = -1, LETTER = -2, DOT = -3, DOUBLE_QUOTE = -4, SINGLE_QUOTE = -5, NEWLINE = -6,
  DIGIT = -7, BLANK = -8, ROUTINE_PREFIX = -9, KEYWORD_CODE = -10, NUMBER_SIGN = -11,
  ILLEGAL_CHAR = -20, END_OF_FILE = -21, DOLLAR = -22, COLON = -23, LEFT_BRACE = -24,
  RIGHT_BRACE = -25, LEFT_PAREN = -26, RIGHT_PAREN = -27, LEFT_SQUARE = -28,
  RIGHT_SQUARE = -29, COMMA = -30, QUESTION_MARK = -31,
};
}  // namespace cc

// The printed name of a token (or of the end of a line) for syntax errors; "this ..." for a
// token that has none. English only.
const char* token_name(int32_t code);
