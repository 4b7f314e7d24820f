/*
 * Writes the interpreter's code page 866 text for people, as UTF-8 or as plain bytes depending on
 * the environment. The choice is made at the first question and kept in `decided` until
 * people_text_reset. Text without high bytes is the same in both forms and skips the conversion.
 * Reports are converted either while being written, through the stream of open_report_file, or
 * afterwards in place by convert_report_file.
 */
#include "support/host_text.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "support/cp866.h"

namespace {

// -1 means not yet decided, 0 plain bytes, 1 UTF-8.
int decided = -1;

// "UTF-8", "utf8", "Utf_8" all read as "utf8".
std::string folded(const char* v) {
  std::string s;
  for (const char* p = v; *p; ++p)
    if (*p != '-' && *p != '_') s += char(std::tolower(static_cast<unsigned char>(*p)));
  return s;
}

// TSLENCODING wins if its value is recognised; any other value falls through to the locale. There
// LC_ALL goes before LC_CTYPE and LANG, and an empty variable counts as unset. "ru_RU.UTF-8" folds
// to "ruru.utf8" and so selects UTF-8; with nothing set the answer is plain bytes.
bool decide() {
  if (const char* e = std::getenv("TSLENCODING"); e && *e) {
    const std::string v = folded(e);
    if (v == "cp866" || v == "866" || v == "ibm866") return false;
    if (v == "utf8") return true;
  }
  const char* v = std::getenv("LC_ALL");
  if (!v || !*v) v = std::getenv("LC_CTYPE");
  if (!v || !*v) v = std::getenv("LANG");
  if (!v) return false;
  const std::string s = folded(v);
  return s.find("utf8") != std::string::npos;
}

bool has_high_byte(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return true;
  return false;
}

// The write side of a report stream: converts what stdio hands over and passes it on.
ssize_t report_write(void* cookie, const char* buf, size_t size) {
  write_people_text(static_cast<std::FILE*>(cookie), buf, size);
  return std::ferror(static_cast<std::FILE*>(cookie)) ? -1 : ssize_t(size);
}

// Closing the converting stream closes the real file beneath it, so the caller closes only the
// stream it was given.
int report_close(void* cookie) { return std::fclose(static_cast<std::FILE*>(cookie)); }

}  // namespace

bool people_text_utf8() {
  if (decided < 0) decided = decide() ? 1 : 0;
  return decided == 1;
}

void people_text_reset() { decided = -1; }

void write_people_text(std::FILE* f, const char* s, size_t n) {
  if (!people_text_utf8() || !has_high_byte(s, n)) {
    std::fwrite(s, 1, n, f);
    return;
  }
  const std::string u = cp866_to_utf8(std::string(s, n));
  std::fwrite(u.data(), 1, u.size(), f);
}

std::string people_text(const std::string& cp866_text) {
  if (!people_text_utf8() || !has_high_byte(cp866_text.data(), cp866_text.size()))
    return cp866_text;
  return cp866_to_utf8(cp866_text);
}

// Returns null when the file cannot be opened.
std::FILE* open_report_file(const char* name) {
  std::FILE* f = std::fopen(name, "w");
  if (!f || !people_text_utf8()) return f;
  cookie_io_functions_t io{};
  io.write = report_write;
  io.close = report_close;
  std::FILE* wrapped = fopencookie(f, "w", io);
  if (!wrapped) return f;   // no converting stream: the report is still written, as bytes
  return wrapped;
}

// Meant for a finished report still in code page 866: a second call would convert the high bytes
// of the UTF-8 text again. A missing file or one without high bytes is left alone.
void convert_report_file(const char* name) {
  if (!people_text_utf8()) return;
  std::FILE* in = std::fopen(name, "rb");
  if (!in) return;
  std::string text;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
  std::fclose(in);
  if (!has_high_byte(text.data(), text.size())) return;
  // Opening with "wb" empties the file, so the whole text has to be in memory by now.
  if (std::FILE* out = std::fopen(name, "wb")) {
    const std::string u = cp866_to_utf8(text);
    std::fwrite(u.data(), 1, u.size(), out);
    std::fclose(out);
  }
}
