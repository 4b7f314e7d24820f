// Printed names of tokens for syntax errors.
#include "lexer/tokens.h"

namespace {

// Pairs a code with its printed form. The code is a plain int32_t because the table mixes tok
// tokens with a cc character class.
struct TokenName {
  int32_t code;
  const char* name;
};

// Quoted names show the source spelling, unquoted ones describe a kind of token. Qualified and
// plain forms share a description, so a message does not tell them apart. cc::NEWLINE fits in
// because its value, -6, is not used by a tok code; another class added here must not clash with a
// token either.
constexpr TokenName kTokenNames[] = {
    {tok::AND, "'and'"}, {tok::ATOM, "a number"}, {tok::BANG, "'!'"}, {tok::BY, "'by'"},
    {tok::COLON, "':'"}, {tok::COMMA, "','"}, {tok::CONCAT, "'&'"},
    {tok::CONSTANT, "'constant'"}, {tok::DIVIDE, "'/'"}, {tok::DO, "'do'"},
    {tok::ELSE, "'else'"}, {tok::ELSIF, "'elsif'"}, {tok::END, "'end'"},
    {tok::END_OF_FILE, "the end of file"}, {tok::EQUALS, "'='"}, {tok::EXIT, "'exit'"},
    {tok::FOR, "'for'"}, {tok::FUNC, "a function"}, {tok::FUNCTION, "'function'"},
    {tok::GLOBAL, "'global'"}, {tok::GREATER, "'>'"}, {tok::GREATEREQ, "'>='"},
    {tok::IF, "'if'"}, {tok::ILLEGAL_CHAR, "an illegal character"}, {tok::INCLUDE, "'include'"},
    {tok::LEFT_BRACE, "'{'"}, {tok::LEFT_PAREN, "'('"}, {tok::LEFT_SQUARE, "'['"},
    {tok::LESS, "'<'"}, {tok::LESSEQ, "'<='"}, {tok::MINUS, "'-'"}, {tok::MULTIPLY, "'*'"},
    {tok::NAMESPACE, "a namespace qualifier"}, {cc::NEWLINE, "end-of-line"},
    {tok::NOT, "'not'"}, {tok::NOTEQ, "'!='"}, {tok::OR, "'or'"}, {tok::PLUS, "'+'"},
    {tok::PROC, "a procedure"}, {tok::PROCEDURE, "'procedure'"},
    {tok::QUALIFIED_VARIABLE, "a variable"}, {tok::QUALIFIED_FUNC, "a function"},
    {tok::QUALIFIED_PROC, "a procedure"}, {tok::QUALIFIED_TYPE, "a type"},
    {tok::RIGHT_BRACE, "'}'"}, {tok::RIGHT_PAREN, "')'"}, {tok::RIGHT_SQUARE, "']'"},
    {tok::RETURN, "'return'"}, {tok::SLICE, "a slice"}, {tok::STRING, "a character string"},
    {tok::TO, "'to'"}, {tok::THEN, "'then'"}, {tok::TYPE, "a type"}, {tok::TYPE_DECL, "'type'"},
    {tok::VARIABLE, "a variable"}, {tok::WITH, "'with'"}, {tok::WITHOUT, "'without'"},
    {tok::WHILE, "'while'"}, {tok::QUESTION_MARK, "'?'"},
};

}  // namespace

// Codes are sparse and partly negative, so the table is searched, not indexed, and the first
// matching row wins. Row order is free while codes are distinct.
const char* token_name(int32_t code) {
  for (const TokenName& t : kTokenNames)
    if (t.code == code) return t.name;
  // Tokens without a row, such as tok::XOR or tok::DOLLAR, end here, so the result is never null.
  return "this ...";
}
