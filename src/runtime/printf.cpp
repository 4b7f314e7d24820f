// printf and sprintf: one formatter writing to a destination (a file, or the sprintf buffer).
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/char_code.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/file_table.h"
#include "runtime/output.h"

namespace {

int char_of(object e) {
  if (IS_INT(e)) return e & 0xFF;
  if (IS_SEQ(e)) run_fatal("sequence found inside character string");
  return char_code(atom_value(e));
}

// Longest text one conversion may make: a width or precision that asks for more is more
// than the program's memory could hold as a sequence (4 bytes a character).
constexpr double kMaxConversionText = double(1 << 26);

// The width plus the precision that `spec` asks for, and room for the longest number.
double asked_length(const std::string& spec) {
  double total = 400, field = 0;
  for (char c : spec) {
    if (c >= '0' && c <= '9') {
      field = field * 10 + (c - '0');
    } else {
      total += field;
      field = 0;
    }
  }
  return total + field;
}

// snprintf into a string of whatever size the conversion needs.
template <class T>
std::string convert(const std::string& spec, T v) {
  if (asked_length(spec) > kMaxConversionText)
    run_fatal("Your program has run out of memory.\nOne moment please...");
  char buf[1040];
  int n = std::snprintf(buf, sizeof buf, spec.c_str(), v);
  if (n < 0) return std::string();
  if (n < int(sizeof buf)) return std::string(buf, size_t(n));
  std::string big;
  try {
    big.resize(size_t(n) + 1);
  } catch (const std::bad_alloc&) {
    run_fatal("Your program has run out of memory.\nOne moment please...");
  }
  std::snprintf(big.data(), big.size(), spec.c_str(), v);
  big.resize(size_t(n));
  return big;
}

// The buffer for the text of a plain %s argument, kept between calls.
std::string& text_scratch() {
  static std::string t;
  return t;
}

double number_arg(object a) {
  if (IS_SEQ(a)) run_fatal("an integer was expected, not a sequence");
  return atom_value(a);
}

// Converts one argument by its conversion text `spec` ("%" and its flags, width and
// precision) and the conversion letter.
std::string convert_one(std::string spec, char letter, object arg) {
  switch (letter) {
    case 'd': {
      if (IS_INT(arg)) return convert(spec + "ld", long(arg));
      double d = number_arg(arg);
      if (d >= -2147483648.0 && d <= 2147483647.0) return convert(spec + "ld", long(d));
      size_t dot = spec.find('.');
      if (dot != std::string::npos) spec.erase(dot);
      return convert(spec + ".0f", d);
    }
    case 'x':
    case 'o': {
      uint32_t u;
      if (IS_INT(arg)) {
        u = uint32_t(arg);
      } else {
        double d = number_arg(arg);
        if (d >= -2147483648.0 && d <= 2147483647.0)
          u = uint32_t(int32_t(d));
        else if (d >= 2147483648.0 && d <= 4294967295.0)
          u = uint32_t(d);
        else
          run_fatal("number is too big for %%x or %%o format");
      }
      return convert(spec + (letter == 'x' ? "lX" : "lo"), (unsigned long)u);
    }
    case 'e':
    case 'f':
    case 'g':
      return convert(spec + letter, number_arg(arg));
    case 's': {
      std::string text;
      if (IS_SEQ(arg)) {
        SeqBlock* s = SEQ_PTR(arg);
        object* e = elems(s);
        text.reserve(size_t(s->length));
        for (int32_t i = 1; i <= s->length; i++) text.push_back(char(char_of(e[i])));
      } else {
        text.push_back(char(char_of(arg)));
      }
      return convert(spec + "s", text.c_str());
    }
    default:
      run_fatal("Unknown printf format (%s)", (spec + letter).c_str());
  }
}

// Formats `values` by `format` to the destination; `is_sprintf` selects the wording of the
// "not enough values" error.
void format_output(int dest, object format, object values, bool is_sprintf) {
  if (!IS_SEQ(format)) {
    text_output_char(dest, char_of(format));
    return;
  }
  SeqBlock* fs = SEQ_PTR(format);
  object* f = elems(fs);
  const int32_t n = fs->length;
  const bool listed = IS_SEQ(values);
  int32_t next_arg = 1;

  char run[100];
  int run_len = 0;
  auto flush_run = [&] {
    if (run_len == 0) return;
    run[run_len] = 0;
    text_output(dest, run);
    run_len = 0;
  };

  for (int32_t i = 1; i <= n; i++) {
    int ch = char_of(f[i]);
    if (ch != '%') {
      run[run_len++] = char(ch);
      if (run_len == 99) flush_run();
      continue;
    }
    if (i < n && char_of(f[i + 1]) == '%') {
      run[run_len++] = '%';
      if (run_len == 99) flush_run();
      i++;
      continue;
    }
    object arg = values;
    if (listed) {
      SeqBlock* vs = SEQ_PTR(values);
      if (next_arg > vs->length)
        run_fatal(is_sprintf ? "not enough values to print in sprintf()"
                             : "not enough values to print in printf()");
      arg = elems(vs)[next_arg];
    }
    flush_run();
    std::string spec = "%";
    for (i++; i <= n; i++) {
      int c = char_of(f[i]);
      if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')) break;
      spec.push_back(char(c));
    }
    if (i > n) run_fatal("format specifier is incomplete (%s)", spec.c_str());
    char letter = char(char_of(f[i]));
    if (spec.size() == 1 && letter == 'd' && IS_INT(arg)) {
      // Plain %d of an integer, the common case: no printf machinery needed.
      char b[16];
      int_text(arg, b);
      text_output(dest, b);
    } else if (spec.size() == 1 && letter == 's' && IS_SEQ(arg)) {
      // Plain %s of a sequence: its characters as they are (a zero ends the text).
      SeqBlock* sb = SEQ_PTR(arg);
      object* e = elems(sb);
      std::string& t = text_scratch();
      t.resize(size_t(sb->length));
      for (int32_t k = 1; k <= sb->length; k++) t[size_t(k - 1)] = char(char_of(e[k]));
      text_output(dest, t.c_str());
    } else {
      std::string out = convert_one(spec, letter, arg);
      text_output(dest, out.c_str());
    }
    if (listed) next_arg++;
  }
  flush_run();
}

}  // namespace

void svc_printf(object file, object format, object values) {
  int dest = file_for_output(file);
  bool batch = dest_is_console(dest);
  if (batch) console_begin_batch();
  format_output(dest, format, values, false);
  if (batch) console_end_batch();
}

object svc_sprintf(object format, object values) {
  string_target_reset();
  format_output(DEST_STRING, format, values, true);
  return string_target_take();
}
