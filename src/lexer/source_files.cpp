// Source files and include handling.
#include "lexer/source_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <unordered_map>

#include "lexer/scanner.h"
#include "lexer/source_lines.h"
#include "lexer/symtab.h"
#include "support/cp866.h"
#include "support/diagnostics.h"
#include "support/messages.h"

std::vector<std::string> file_name(1);
std::FILE* src_file = nullptr;
std::string main_path;
std::string src_name;
std::string install_dir;
int32_t gline_number = 0;
int32_t current_file_no = 1;
int32_t file_start_sym = 0;
std::string new_include_name;
int32_t new_include_space = 0;
// Set by include_scan and acted on by end_of_line, so the file changes only after the rest of the
// include line is dealt with.
bool start_include = false;
std::vector<IncludeEntry> include_stack;

namespace {

// The text of an open source file, read whole on first use and converted to code page 866.
struct SourceText {
  bool loaded = false;
  // Stays true in the entry after source_close, so a second close or a later read of the same
  // pointer does nothing; source_open replaces the entry if the library hands that pointer out
  // again.
  bool closed = false;
  std::string text;
  size_t pos = 0;
};
std::unordered_map<std::FILE*, SourceText> open_texts;

// Identity of a file on disk, so that one file reached by two paths is read once.
struct FileId {
  bool valid = false;
  dev_t dev = 0;
  ino_t ino = 0;
};
// file_ids[n]: identity of file number n (index 0 unused); filled as files are numbered.
std::vector<FileId> file_ids(1);

FileId id_of(std::FILE* f) {
  FileId id;
  struct stat st;
  if (f && fstat(fileno(f), &st) == 0) {
    id.valid = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  }
  return id;
}

FileId id_of_path(const std::string& path) {
  FileId id;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    id.valid = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  }
  return id;
}

// Numbers whose identity is not yet known (the main file, opened by start-up) get it here.
void complete_file_ids() {
  // include_push adds to both vectors together, which leaves the main file as the gap. same_file
  // indexes file_ids by file number, so this must run before any comparison.
  while (file_ids.size() < file_name.size()) {
    size_t n = file_ids.size();
    FileId id;
    // The bottom of the include stack (or the current file) is the main file's open handle.
    if (n == 1) id = id_of(include_stack.empty() ? src_file : include_stack.front().src_file);
    if (!id.valid) id = id_of_path(file_name[n]);
    file_ids.push_back(id);
  }
}

bool same_file(size_t n, const FileId& id, const std::string& path) {
  const FileId& known = file_ids[n];
  // Device and inode decide when both are known, so links and different spellings of one path
  // match. Otherwise directory and name parts are compared as text.
  if (known.valid && id.valid) return known.dev == id.dev && known.ino == id.ino;
  return same_name(name_part(file_name[n]), name_part(path)) &&
         file_name[n].substr(0, file_name[n].size() - name_part(file_name[n]).size()) ==
             path.substr(0, path.size() - name_part(path).size());
}

// The directory part of a path up to and including its last slash, "./" when it has none.
std::string dir_part(const std::string& path) {
  size_t k = path.find_last_of(slash_chars);
  if (k == std::string::npos) return std::string(".") + slash;
  return path.substr(0, k + 1);
}

void skip_blanks() {
  int c;
  do c = getch(); while (c == ' ' || c == '\t');
  ungetch();
}

}  // namespace

// Opening a directory for reading can succeed on POSIX systems, hence the check on the open
// stream. Directories are the only kind of file refused; devices and pipes pass.
std::FILE* source_open_regular(const std::string& path) {
  std::FILE* f = source_open(path);
  if (!f) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    source_close(f);
    return nullptr;
  }
  return f;
}

// ---- Open source files ---------------------------------------------------------------------

std::string source_decode(const std::string& bytes, int32_t* lost_line) {
  static const std::string bom = "\xEF\xBB\xBF";
  if (lost_line) *lost_line = 0;
  const bool has_bom = bytes.compare(0, 3, bom) == 0;
  const std::string body = has_bom ? bytes.substr(3) : bytes;
  std::string out;
  out.reserve(body.size());
  int32_t line = 1, first_lost = 0;
  // Marked or not, the text is tried as UTF-8. In an unmarked file one invalid sequence, however
  // late, throws away out and returns the original bytes, even if earlier characters had decoded.
  for (size_t i = 0; i < body.size();) {
    const unsigned char c = body[i];
    if (c < 0x80) {
      out += char(c);
      line += c == '\n';
      ++i;
      continue;
    }
    uint32_t cp;
    const int len = utf8_char_at(body, i, cp);
    if (len == 0) {
      // Not UTF-8: an unmarked file is code page 866 as it stands; a marked one keeps the
      // byte and goes on.
      if (!has_bom) return bytes;
      out += char(c);
      ++i;
      continue;
    }
    const int b = cp866_byte(cp);
    if (b < 0 && first_lost == 0) first_lost = line;
    out += b < 0 ? '?' : char(b);
    i += size_t(len);
  }
  if (lost_line) *lost_line = first_lost;
  return out;
}

std::FILE* source_open(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f) open_texts[f] = SourceText();
  return f;
}

std::FILE* source_open_stdin() {
  // The duplicate lets source_close close this stream while descriptor 0 stays open.
  int fd = dup(0);
  std::FILE* f = fd >= 0 ? fdopen(fd, "r") : nullptr;
  if (!f) {
    if (fd >= 0) close(fd);
    return nullptr;
  }
  open_texts[f] = SourceText();
  return f;
}

void source_close(std::FILE* f) {
  if (!f) return;
  SourceText& t = open_texts[f];
  if (t.closed) return;
  t = SourceText();
  t.closed = true;
  std::fclose(f);
}

// More source than any program needs: past it the front end runs out of memory.
constexpr size_t kMaxSourceBytes = size_t(256) << 20;

bool source_gets(std::FILE* f, std::string& line) {
  if (!f) return false;
  SourceText& t = open_texts[f];
  if (t.closed) return false;
  if (!t.loaded) {
    std::string bytes;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
      // A source that never ends (a device, an endless pipe) is not held without bound.
      if (bytes.size() + n > kMaxSourceBytes) throw std::bad_alloc();
      bytes.append(buf, n);
    }
    int32_t lost_line;
    t.text = source_decode(bytes, &lost_line);
    // The file is loaded by its first read, and the warning names current_file_no, so include_push
    // has to update that number before read_line runs.
    if (lost_line > 0 && current_file_no > 0 && size_t(current_file_no) < file_name.size())
      add_warning(msg_format(MSG_LOST_CHARACTERS, name_part(file_name[current_file_no]).c_str(),
                             int(lost_line)));
    t.loaded = true;
  }
  if (t.pos >= t.text.size()) return false;
  // The text "a\nb" yields "a\n" and then "b"; read_line adds the LF that the last line lacks.
  size_t end = t.text.find('\n', t.pos);
  end = end == std::string::npos ? t.text.size() : end + 1;
  line.assign(t.text, t.pos, end - t.pos);
  t.pos = end;
  // Text files are read as text: a CR before the line end is not part of the line.
  if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n')
    line.erase(line.size() - 2, 1);
  return true;
}

// ---- Reading -------------------------------------------------------------------------------

void read_line() {
  // The main file's scope starts after the entries of the symbol table's initialisation.
  if (gline_number == 0 && include_stack.empty() && file_start_sym == 0) file_start_sym = last_sym;
  ++line_number;
  ++gline_number;
  // The end of a file reads as a line holding byte 26, which scanner_init classes as END_OF_FILE;
  // further calls give the same line again until src_file changes.
  if (!source_gets(src_file, this_line)) this_line = "\x1a";
  if (this_line.empty() || this_line.back() != '\n') this_line += '\n';
  line_pos = 1;
  add_source_line();
}

bool same_name(const std::string& a, const std::string& b) { return a == b; }

std::string name_part(const std::string& path) {
  size_t k = path.find_last_of("/\\:");
  return k == std::string::npos ? path : path.substr(k + 1);
}

// ---- include statements --------------------------------------------------------------------

void include_scan() {
  skip_blanks();
  std::string name;
  int c = getch();
  if (c == '"') {
    for (;;) {
      c = getch();
      if (c == '"') break;
      if (c == '\r' || c == '\n') compile_error(msg(MSG_FILE_NAME_QUOTE));
      // An escaped quote or backslash is decoded after the end tests and so becomes part of the
      // name. "lib\\a.e" decodes to a single backslash, which the loop below turns into lib/a.e
      // where slash is '/'.
      if (c == '\\') c = escape_char(getch());
      name += char(c);
    }
  } else {
    while (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      name += char(c);
      c = getch();
    }
    ungetch();
  }
  if (name.empty()) compile_error(msg(MSG_FILE_NAME_MISSING));
  // A DOS-style directory separator in an include name means the platform's slash.
  for (char& ch : name)
    if (ch == '\\') ch = slash;
  new_include_name = name;
  new_include_space = 0;

  skip_blanks();
  int c1 = getch();
  // In code page 866 the bytes 170, 160, 170 are the letters of the Russian как, accepted beside
  // as.
  if (c1 == 'a' || c1 == 170) {
    int c2 = getch();
    if (c2 != 's' && c2 != 160) compile_error(msg(MSG_BAD_INCLUDE_AS));
    int c3 = getch();
    if (c3 != ' ' && c3 != '\t' && c3 != 170) compile_error(msg(MSG_BAD_INCLUDE_AS));
    skip_blanks();
    c = getch();
    if (char_class[c] != cc::LETTER) compile_error(msg(MSG_MISSING_NAMESPACE));
    std::string space(1, char(c));
    while (id_char[c = getch()]) space += char(c);
    ungetch();
    KeyFound t = keyfind(space, -1);
    if (t.token != tok::VARIABLE && t.token != tok::FUNC && t.token != tok::TYPE &&
        t.token != tok::PROC)
      compile_error(msg(MSG_NEW_NAMESPACE_EXPECTED));
    int32_t s = t.sym;
    defined_yet(s);
    // A global or built-in entry must keep its meaning elsewhere, so the namespace gets an entry
    // of its own at the head of the hash bucket; in other cases the found entry itself is
    // converted.
    if (symtab[s].scope == SC_GLOBAL || symtab[s].scope == SC_PREDEF) {
      int32_t h = symtab[s].hashval;
      s = new_entry(space, 0, 0, tok::VARIABLE, h, buckets[h], 0);
      buckets[h] = s;
    }
    symtab[s].scope = SC_LOCAL;
    symtab[s].mode = M_CONSTANT;
    symtab[s].token = tok::NAMESPACE;
    // Its obj has no file number yet; include_push fills it in once the file is known.
    new_include_space = s;
  } else {
    ungetch();
  }
  start_include = true;
}

std::FILE* path_open() {
  // A reference, so assigning new_include_name below changes name too; the full list of tries must
  // be built before that.
  const std::string& name = new_include_name;
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) {
    std::FILE* f = source_open_regular(name);
    if (!f) compile_error(msg_format(MSG_CANT_OPEN, name.c_str()));
    return f;
  }
  std::vector<std::string> tries;
  // Search order: the including file's directory, main_path, the TSLINC directories, then the
  // include directory under install_dir. The first path that opens wins.
  tries.push_back(dir_part(file_name[current_file_no]) + name);
  tries.push_back(main_path + name);
  const char* inc = std::getenv("TSLINC");
  if (inc) {
    // The added separator makes the loop store the last directory as well. Leading and trailing
    // blanks and trailing slashes go, so " /usr/inc/ " becomes /usr/inc, and a lone "/" is left
    // empty and skipped.
    std::string list = std::string(inc) + path_separator;
    std::string dir;
    for (char ch : list) {
      if ((ch == ' ' || ch == '\t') && dir.empty()) continue;
      if (ch != path_separator) {
        dir += ch;
        continue;
      }
      while (!dir.empty() && std::string(" \t\\/:").find(dir.back()) != std::string::npos)
        dir.pop_back();
      if (!dir.empty()) tries.push_back(dir + slash + name);
      dir.clear();
    }
  }
  tries.push_back(install_dir + slash + "include" + slash + name);
  for (const std::string& path : tries) {
    if (std::FILE* f = source_open_regular(path)) {
      new_include_name = path;
      return f;
    }
  }
  std::string mp = main_path;
  if (!mp.empty() && mp.back() == slash) mp.pop_back();
  if (mp.empty()) mp = ".";
  const char sl[2] = {slash, 0};
  if (inc)
    compile_error(msg_format(MSG_CANT_FIND_3, name.c_str(), mp.c_str(), inc, install_dir.c_str(), sl));
  compile_error(msg_format(MSG_CANT_FIND_2, name.c_str(), mp.c_str(), install_dir.c_str(), sl));
}

void include_push() {
  start_include = false;
  std::FILE* f = path_open();
  complete_file_ids();
  FileId id = id_of(f);
  // A known file is not read again: the namespace gets its existing number and the current file
  // goes on. Files still open on the stack are found too, which ends circular includes.
  for (size_t i = file_name.size() - 1; i >= 1; --i) {
    if (same_file(i, id, new_include_name)) {
      if (new_include_space != 0) symtab[new_include_space].obj = int32_t(i);
      source_close(f);
      return;
    }
  }
  if (include_stack.size() >= kMaxIncludeDepth) compile_error(msg(MSG_NESTED_TOO_DEEP));
  // Must be saved before src_file, file_start_sym and the rest change below. The included file
  // starts with the current options, and whatever it switches is undone by include_pop.
  include_stack.push_back({current_file_no, line_number, src_file, file_start_sym, options});
  src_file = f;
  file_start_sym = last_sym;
  if (file_name.size() - 1 >= kMaxSourceFiles) compile_error(msg(MSG_TOO_MANY_FILES));
  file_name.push_back(new_include_name);
  file_ids.push_back(id);
  current_file_no = int32_t(file_name.size() - 1);
  if (new_include_space != 0) symtab[new_include_space].obj = current_file_no;
  line_number = 0;
}

bool include_pop() {
  // The current file's local names go out of scope; idle local variables are reported.
  for (int32_t s = file_start_sym > 0 ? symtab[file_start_sym].next : 0; s != 0;
       s = symtab[s].next) {
    // The chain also holds symbols entered by files included from this one, so the scope alone
    // would not do; file_no picks out the current file's.
    if (symtab[s].scope == SC_LOCAL && symtab[s].file_no == current_file_no) {
      hide(s);
      if (symtab[s].token == tok::VARIABLE) warn_idle(s, 0);
    }
  }
  source_close(src_file);
  // At the end of the main file src_file keeps the closed stream, from which source_gets returns
  // false, so more reads give only the end-of-file line.
  if (include_stack.empty()) return false;
  const IncludeEntry& e = include_stack.back();
  current_file_no = e.file_no;
  line_number = e.line_number;
  src_file = e.src_file;
  file_start_sym = e.file_start_sym;
  options = e.options;
  include_stack.pop_back();
  return true;
}

void source_files_reset() {
  // Streams already closed must be passed over, as fclose may not be called twice on one stream.
  // The paths and install_dir are cleared below too, so they have to be set again after a reset.
  for (auto& [f, t] : open_texts)
    if (!t.closed) std::fclose(f);
  open_texts.clear();
  file_ids.assign(1, FileId());
  gline_number = 0;
  current_file_no = 1;
  file_start_sym = 0;
  new_include_name.clear();
  new_include_space = 0;
  start_include = false;
  include_stack.clear();
  file_name.assign(1, std::string());
  src_file = nullptr;
  main_path.clear();
  src_name.clear();
  install_dir.clear();
}
