// The scanner: turns the characters of the current source line into tokens, one per call.
// Names, keywords, numbers and strings are looked up or entered in the symbol table as they
// are scanned, so their token already carries the symbol index.
#pragma once
#include <cstdint>
#include <string>

#include "lexer/tokens.h"

// A token: {token code, value}. The value is a symbol index for names, keywords, numbers and
// strings, and 0 for operators, punctuation and keywords given as one-byte codes.
struct Token {
  int32_t code;
  int32_t value;
};

// Scanner state, filled by read_line (source_files.h).
extern std::string this_line;   // the current line; always ends with LF
extern int32_t line_pos;        // 1-based index of the next character of this_line
extern int32_t line_number;     // number of the current line within its file; 0 before line 1

// char_class[c]: the class of byte c (cc:: codes, or the operator token for + - * / = < > &).
// id_char[c]: c may continue an identifier (letters, digits, '_').
extern int32_t char_class[256];
extern bool id_char[256];

// Builds char_class and id_char; idempotent. Called once before the first line is read.
void scanner_init();

// The next token of the source. Switches lines (and to a pending include file) as needed.
Token Scanner();

// The character at line_pos (0..255), advancing line_pos. Byte 0 is a compile error.
// Past the end of the line it returns LF without advancing.
int getch();
// Moves line_pos back one character.
void ungetch();

// The character that a backslash followed by c stands for; "unknown escape character" otherwise.
int escape_char(int c);

// Decimal value of a digit string of at most 9 characters; -1 for a longer text.
int32_t make_int(const std::string& text);

// The value of a number text (digits, optional fraction, optional exponent), rounded to the
// nearest double. Exponent digits stop being read once the exponent exceeds 1000, so texts such
// as 1e400 give an infinite value. Malformed texts are "number not formed correctly".
double text_to_number(const std::string& text);

// The next word of the line for with/without: up to a blank, tab, CR or LF; a "--" comment
// inside the word is cut off (and the rest of the line skipped when a blank followed the word).
std::string option_word();
