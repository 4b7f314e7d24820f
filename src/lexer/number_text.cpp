// Conversion of decimal number texts.
#include <cstdlib>
#include <string>

#include "lexer/scanner.h"
#include "support/diagnostics.h"
#include "support/messages.h"

int32_t make_int(const std::string& text) {
  if (text.size() > 9) return -1;
  int32_t v = 0;
  for (char c : text) v = v * 10 + (c - '0');
  return v;
}

// The text is checked digit by digit as the scanner's grammar demands, then converted with
// correct rounding: the result is the double nearest to the decimal value. Exponent digits are
// read only until the exponent exceeds 1000, so 1e400 overflows to an infinite value and the
// rest of a very long exponent is ignored.
double text_to_number(const std::string& text) {
  if (text.size() < 2) compile_error(msg(MSG_BAD_NUMBER));
  auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  size_t i = 0;
  bool any_digit = false;
  std::string mantissa;
  while (digit(i)) {
    mantissa += text[i++];
    any_digit = true;
  }
  if (i < text.size() && text[i] == '.') {
    mantissa += text[i++];
    while (digit(i)) {
      mantissa += text[i++];
      any_digit = true;
    }
  }
  if (!any_digit) compile_error(msg(MSG_BAD_NUMBER));
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    int sign = 1;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
      if (text[i] == '-') sign = -1;
      ++i;
    }
    if (!digit(i)) compile_error(msg(MSG_BAD_NUMBER));
    while (digit(i) && exponent <= 1000) exponent = exponent * 10 + (text[i++] - '0');
    exponent *= sign;
  }
  std::string exact = mantissa + "e" + std::to_string(exponent);
  return std::strtod(exact.c_str(), nullptr);
}
