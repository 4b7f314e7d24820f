// The scanner.
#include "lexer/scanner.h"

#include "lexer/keylist.h"
#include "lexer/source_files.h"
#include "lexer/symtab.h"
#include "support/diagnostics.h"
#include "support/messages.h"

// Starts as a lone LF with line_pos on it, so a Scanner call made before any read_line sees a line
// end and fetches the first line itself.
std::string this_line = "\n";
int32_t line_pos = 1;
int32_t line_number = 0;
int32_t char_class[256];
bool id_char[256];

namespace {

[[noreturn]] void scan_error(MsgId id) { compile_error(msg(id)); }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Lower-case letters are not hexadecimal digits: #1f scans as the number 1 followed by the name f.
int hex_digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The rest of the line is ignored: switch to a pending include file, then read the next line.
void end_of_line() {
  // include_push changes src_file, so it must come first for read_line to take the new file's
  // first line; if that file was read before, src_file stays and the current file simply goes on.
  if (start_include) include_push();
  read_line();
}

Token token_of(const KeyFound& k) { return {k.token, k.sym}; }

// A name that has been looked up; a namespace followed by ':' takes the qualified name after it.
Token name_token(const std::string& name) {
  KeyFound t = keyfind(name, -1);
  if (t.token != tok::NAMESPACE) return token_of(t);
  int c;
  do c = getch(); while (c == ' ' || c == '\t');
  if (c != ':') {
    ungetch();
    return token_of(t);
  }
  do c = getch(); while (c == ' ' || c == '\t');
  std::string member;
  while (id_char[c]) {
    member += char(c);
    c = getch();
  }
  ungetch();
  if (member.empty()) scan_error(MSG_IDENTIFIER_EXPECTED);
  object file = symtab[t.sym].obj;
  KeyFound q = keyfind(member, IS_INT(file) ? file : 0);
  switch (q.token) {
    case tok::VARIABLE: q.token = tok::QUALIFIED_VARIABLE; break;
    case tok::FUNC: q.token = tok::QUALIFIED_FUNC; break;
    case tok::PROC: q.token = tok::QUALIFIED_PROC; break;
    case tok::TYPE: q.token = tok::QUALIFIED_TYPE; break;
    default: break;
  }
  return token_of(q);
}

Token int_token(int32_t v) { return {tok::ATOM, new_int_literal(v)}; }
Token double_token(double d) { return {tok::ATOM, new_double_literal(d)}; }

// A decimal number starting with c (a digit, or a '.' not followed by another '.').
Token scan_number(int c) {
  std::string text(1, char(c));
  bool is_int = is_digit(c);
  int ch;
  while (is_digit(ch = getch())) text += char(ch);
  bool done = false;
  if (ch == '.') {
    int next = getch();
    if (next == '.') {
      // "1..3": the slice stays for the next token.
      ungetch();
      ungetch();
      // Both dots have been given back already; one more ungetch would make the last digit of the
      // number be read again.
      done = true;
    } else {
      is_int = false;
      if (text[0] == '.') scan_error(MSG_ONE_DECIMAL_POINT);
      text += '.';
      if (!is_digit(next)) scan_error(MSG_FRACTION_MISSING);
      text += char(next);
      while (is_digit(ch = getch())) text += char(ch);
    }
  }
  if (!done) {
    if (ch == 'e' || ch == 'E') {
      is_int = false;
      text += char(ch);
      ch = getch();
      if (ch != '-' && ch != '+' && !is_digit(ch)) scan_error(MSG_BAD_EXPONENT);
      text += char(ch);
      while (is_digit(ch = getch())) text += char(ch);
    }
    ungetch();
  }
  // make_int refuses more than 9 characters, so 0000000012 goes through text_to_number and is
  // still made an integer, as it does not exceed MAXINT_DBL. A text with a point or exponent
  // becomes a double literal even when whole, as 1e3 is.
  if (is_int) {
    int32_t v = make_int(text);
    if (v != -1) return int_token(v);
  }
  double d = text_to_number(text);
  if (is_int && d <= MAXINT_DBL) return int_token(int32_t(d));
  return double_token(d);
}

// After '#': a hexadecimal number, or false for a "#!" line.
bool scan_hex(Token& out) {
  double value = 0;
  bool seen = false;
  bool big = false;
  int ch;
  for (;;) {
    if (value >= 33554431.96875) {   // one more digit could leave the integer range
      big = true;
      break;
    }
    int d = hex_digit(ch = getch());
    if (d < 0) break;
    value = value * 16 + d;
    seen = true;
  }
  if (big) {
    for (;;) {
      int d = hex_digit(ch = getch());
      if (d < 0) break;
      value = value * 16 + d;
    }
  }
  // With no digit read, ch is the character right after '#'; the '!' stays consumed, and Scanner
  // drops the rest of the line.
  if (!seen) {
    if (ch == '!') return false;
    scan_error(MSG_BAD_HEX);
  }
  ungetch();
  // value is whole, so big is set at 33554432 at the earliest, for example by #2000000. Such a
  // number may still fit, so big alone does not make it a double; the comparison with MAXINT_DBL
  // decides.
  out = big && value > MAXINT_DBL ? double_token(value) : int_token(int32_t(value));
  return true;
}

Token scan_string() {
  std::string s;
  for (;;) {
    int c = getch();
    if (c == '"') break;
    if (c == '\t') scan_error(MSG_TAB_IN_STRING);
    // Escapes are handled apart from the CR and LF test, so \n puts a line feed in the string,
    // while a real line end before the closing quote is an error.
    if (c == '\\') {
      c = escape_char(getch());
    } else if (c == '\r' || c == '\n') {
      scan_error(MSG_NO_CLOSING_DQUOTE);
    }
    s += char(c);
  }
  return {tok::STRING, new_string_literal(s)};
}

// The value is the byte itself as an integer: 'A' gives 65. A single quote as the character must
// be escaped, because '' is reported as an empty constant.
Token scan_char_constant() {
  int c = getch();
  if (c == '\\') {
    c = escape_char(getch());
  } else if (c == '\t') {
    scan_error(MSG_TAB_IN_STRING);
  } else if (c == '\'') {
    scan_error(MSG_EMPTY_CHAR);
  } else if (c == '\n') {
    scan_error(MSG_NO_CLOSING_SQUOTE);
  }
  if (getch() != '\'') scan_error(MSG_NO_CLOSING_SQUOTE);
  return int_token(c);
}

// An operator that may be followed by '=' to make its assignment form.
Token op_or_assign(int32_t op, int32_t assign_op) {
  if (getch() == '=') return {assign_op, 0};
  ungetch();
  return {op, 0};
}

}  // namespace

void scanner_init() {
  for (int c = 0; c < 256; ++c) {
    // Each byte gets a class by range, and the assignments after the loop then replace those of
    // single bytes. Codes 1 to 28 apart from tab, LF, CR and 26 mark keywords.
    int32_t k = cc::ILLEGAL_CHAR;
    if (c >= '0' && c <= '9') k = cc::DIGIT;
    else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 128) k = cc::LETTER;
    else if ((c >= 1 && c <= 8) || c == 11 || c == 12 || (c >= 14 && c <= 25) || c == 27 ||
             c == 28)
      k = cc::KEYWORD_CODE;
    char_class[c] = k;
    // Taken from k inside the loop, before the single-byte classes are set. '_' may continue a
    // name but not start one, since its class stays ILLEGAL_CHAR.
    id_char[c] = k == cc::LETTER || k == cc::DIGIT || c == '_';
  }
  char_class[127] = cc::ROUTINE_PREFIX;
  char_class[' '] = char_class['\t'] = cc::BLANK;
  char_class['\r'] = char_class['\n'] = cc::NEWLINE;
  char_class[26] = cc::END_OF_FILE;
  char_class['+'] = tok::PLUS;
  char_class['-'] = tok::MINUS;
  char_class['*'] = tok::MULTIPLY;
  char_class['/'] = tok::DIVIDE;
  char_class['='] = tok::EQUALS;
  char_class['<'] = tok::LESS;
  char_class['>'] = tok::GREATER;
  char_class['&'] = tok::CONCAT;
  char_class['\''] = cc::SINGLE_QUOTE;
  char_class['"'] = cc::DOUBLE_QUOTE;
  char_class['.'] = cc::DOT;
  char_class[':'] = cc::COLON;
  char_class['!'] = cc::BANG;
  char_class['{'] = cc::LEFT_BRACE;
  char_class['}'] = cc::RIGHT_BRACE;
  char_class['('] = cc::LEFT_PAREN;
  char_class[')'] = cc::RIGHT_PAREN;
  char_class['['] = cc::LEFT_SQUARE;
  char_class[']'] = cc::RIGHT_SQUARE;
  char_class['$'] = cc::DOLLAR;
  char_class[','] = cc::COMMA;
  char_class['?'] = cc::QUESTION_MARK;
  char_class['#'] = cc::NUMBER_SIGN;
}

int getch() {
  if (line_pos < 1) line_pos = 1;
  if (line_pos > int32_t(this_line.size())) return '\n';
  // Without the cast a byte from 128 up would turn negative where char is signed, and callers use
  // the result to index char_class and id_char.
  unsigned char c = static_cast<unsigned char>(this_line[line_pos - 1]);
  ++line_pos;
  if (c == 0) scan_error(MSG_ASCII_0);
  return c;
}

void ungetch() {
  if (line_pos > 1) --line_pos;
}

int escape_char(int c) {
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case '\\':
    case '"':
    case '\'': return c;
    default: scan_error(MSG_UNKNOWN_ESCAPE);
  }
}

Token Scanner() {
  for (;;) {
    int c;
    do c = getch(); while (c == ' ' || c == '\t');
    int32_t k = char_class[c];
    // Operators have their token code as class, so the cases mix tok:: and cc:: values and the two
    // sets must stay distinct. Line ends and comments loop for another line instead of returning.
    switch (k) {
      case cc::LETTER: {
        std::string name(1, char(c));
        while (id_char[c = getch()]) name += char(c);
        ungetch();
        return name_token(name);
      }
      case cc::NEWLINE:
        end_of_line();
        continue;
      case tok::EQUALS:
        return {tok::EQUALS, 0};
      case cc::DOT:
        if (getch() == '.') return {tok::SLICE, 0};
        ungetch();
        return scan_number(c);
      case cc::DIGIT:
        return scan_number(c);
      case tok::LESS:
        return op_or_assign(tok::LESS, tok::LESSEQ);
      case tok::GREATER:
        return op_or_assign(tok::GREATER, tok::GREATEREQ);
      case tok::MINUS: {
        int next = getch();
        if (next == '-') {   // comment to the end of the line
          end_of_line();
          continue;
        }
        if (next == '=') return {tok::MINUS_EQUALS, 0};
        ungetch();
        return {tok::MINUS, 0};
      }
      case tok::PLUS: return op_or_assign(tok::PLUS, tok::PLUS_EQUALS);
      case tok::MULTIPLY: return op_or_assign(tok::MULTIPLY, tok::MULTIPLY_EQUALS);
      case tok::DIVIDE: return op_or_assign(tok::DIVIDE, tok::DIVIDE_EQUALS);
      case tok::CONCAT: return op_or_assign(tok::CONCAT, tok::CONCAT_EQUALS);
      case cc::BANG: {
        int next = getch();
        if (next == '=') return {tok::NOTEQ, 0};
        if (next == '>') return {tok::LESSEQ, 0};
        if (next == '<') return {tok::GREATEREQ, 0};
        ungetch();
        return {tok::BANG, 0};
      }
      case cc::NUMBER_SIGN: {
        Token t;
        if (scan_hex(t)) return t;
        // line_number restarts in each included file, so the first line of an included file may
        // begin with #! as well.
        if (line_number > 1) scan_error(MSG_SHEBANG_NOT_FIRST);
        end_of_line();
        continue;
      }
      case cc::DOUBLE_QUOTE:
        return scan_string();
      case cc::SINGLE_QUOTE:
        return scan_char_constant();
      case cc::KEYWORD_CODE: {
        int index = c < 9 ? c : c - 2;
        return {keylist[index].token, 0};
      }
      case cc::ROUTINE_PREFIX: {
        int x = getch();
        // Only 147..255 name a table entry; a lower byte is left for the next token.
        if (x < 147) {
          ungetch();
          return {tok::ILLEGAL_CHAR, 0};
        }
        // The entry's name takes the same lookup as a name spelled out, so the token carries a
        // symbol index, unlike the one-byte codes above.
        return name_token(keylist[x - 146].name);
      }
      default:
        if (k <= cc::ILLEGAL_CHAR && k >= cc::QUESTION_MARK) return {k, 0};
        internal_error(msg(MSG_SCANNER));
    }
  }
}

std::string option_word() {
  int c;
  do c = getch(); while (c == ' ' || c == '\t');
  std::string word;
  while (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
    word += char(c);
    c = getch();
  }
  ungetch();
  size_t dashes = word.find("--");
  if (dashes != std::string::npos) {
    // For type_check--x followed by a blank, the word becomes type_check and the comment's
    // remaining text is dropped by reading the next line. At a CR or LF nothing is left to drop,
    // and the line end stays for Scanner.
    word.resize(dashes);
    if (c == ' ' || c == '\t') read_line();
  }
  return word;
}
