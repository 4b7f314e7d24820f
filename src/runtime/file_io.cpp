#include "runtime/file_io.h"

#include <fcntl.h>
#include <strings.h>

#include <cerrno>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/exec_services.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "runtime/fatal.h"
#include "runtime/file_table.h"
#include "runtime/seq_text.h"
#include "support/cp866.h"
#include "support/host_text.h"

namespace {

struct ModeText {
  const char* text;
  int bits;
  const char* stdio;
};
constexpr ModeText kModes[] = {
    {"r", FM_READ, "r"},   {"rb", FM_READ, "rb"},  {"w", FM_WRITE, "w"},
    {"wb", FM_WRITE, "wb"}, {"a", FM_WRITE | FM_APPEND, "a"}, {"ab", FM_WRITE | FM_APPEND, "ab"},
    {"u", FM_READ | FM_WRITE, "r+"}, {"ub", FM_READ | FM_WRITE, "r+b"},
};

void restore_screen_for_console(int fn) {
  if (trace_screen_showing && restore_screen_hook && (fn <= 2 || con_file_opened))
    restore_screen_hook();
}

// An entry open in any mode, for position and lock services.
int open_entry(object fn, const char* closed_message) {
  file_table_init();
  int n = check_file_number(fn);
  if (file_table[n].mode == 0) {
    if (closed_message) run_fatal("%s", closed_message);
    run_fatal("file number %d is not open", n);
  }
  return n;
}

// Element i of an argument sequence; a missing element (or an atom argument) reads as 0.
object element(object seq, int i) {
  if (!IS_SEQ(seq) || i > SEQ_PTR(seq)->length) return 0;
  return elems(SEQ_PTR(seq))[i];
}

// A lock range {} (whole file) or {first, last}.
bool lock_range(object range, const char* message, off_t& start, off_t& len) {
  if (IS_ATOM(range) || (SEQ_PTR(range)->length != 0 && SEQ_PTR(range)->length != 2))
    run_fatal("%s", message);
  uint64_t first = 0, last = 4294967294u;
  if (SEQ_PTR(range)->length == 2) {
    first = uint32_t(get_int(element(range, 1)));
    last = uint32_t(get_int(element(range, 2)));
  }
  if (last < first) return false;
  start = off_t(first);
  len = off_t(last - first + 1);
  return true;
}

// getc that wakes up when a signal ends the run: with nothing buffered, a stream that may
// block (a terminal, a pipe) is waited on first.
int next_byte(FILE* f) {
  if (f->_IO_read_ptr >= f->_IO_read_end && sig::wait_readable(fileno(f), -1) < 0) return EOF;
  return std::getc(f);
}

// A byte from a stream; when standard input is UTF-8 text (typed or redirected), a
// multi-byte character arrives as its code page 866 byte (characters it lacks arrive unchanged, byte by byte).
int read_byte(int fn, FILE* f) {
  static std::string pending;
  if (fn == 0 && !pending.empty()) {
    int c = (unsigned char)pending[0];
    pending.erase(0, 1);
    return c;
  }
  int c = next_byte(f);
  if (fn != 0 || c < 0xC0 || c == EOF || !people_text_utf8()) return c;
  int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
  std::string seq(1, char(c));
  for (int i = 0; i < more; ++i) {
    int d = next_byte(f);
    if (d == EOF) break;
    seq.push_back(char(d));
  }
  std::string out;
  if (utf8_to_cp866(seq, out) && out.size() == 1) return (unsigned char)out[0];
  pending = seq.substr(1);
  return c;
}

}  // namespace

object svc_open(object name, object mode) {
  file_table_init();
  if (IS_ATOM(mode)) run_fatal("open mode must be a sequence");
  if (IS_ATOM(name)) run_fatal("device or file name must be a sequence");
  if (SEQ_PTR(name)->length + 1 > 255) run_fatal("file name for open() is too long");
  std::string path = seq_to_bytes(name);
  std::string m = seq_to_bytes(mode);
  const ModeText* found = nullptr;
  if (m.size() <= 3)
    for (const ModeText& t : kModes)
      if (m == t.text) found = &t;
  if (!found) run_fatal("invalid open mode");
  int n = free_file_entry();
  if (n < 0) run_fatal("can't open -- too many open files");
  path.resize(std::strlen(path.c_str()));   // a zero byte ends the name, as the system sees it
  if (strcasecmp(path.c_str(), "con") == 0) {
    con_file_opened = true;
    path = "/dev/tty";                       // the console device of this system
  }
  FILE* f = std::fopen(path.c_str(), found->stdio);
  if (!f) return -1;
  file_table[n].fp = f;
  file_table[n].mode = found->bits;
  file_table[n].name = path;
  return n;
}

void svc_close(object fn) {
  file_table_init();
  clear_file_caches();
  int n = check_file_number(fn);
  FileEntry& e = file_table[n];
  if (e.mode == 0) return;
  FILE* f = e.fp;
  e.fp = nullptr;
  e.mode = 0;
  e.name.clear();
  if (f && std::fclose(f) != 0) report_write_failure(n, errno);
}

object svc_getc(object fn) {
  int n = file_for_input(fn);
  restore_screen_for_console(n);
  if (n == 0) std::fflush(stdout);          // a prompt written before reading shows first
  int c = read_byte(n, file_table[n].fp);
  return c == EOF ? -1 : c;
}

object svc_gets(object fn) {
  int n = file_for_input(fn);
  restore_screen_for_console(n);
  if (n == 0) std::fflush(stdout);
  FILE* f = file_table[n].fp;
  int c = read_byte(n, f);
  if (c == EOF) return -1;
  std::string line;
  line.reserve(1040);
  while (c != EOF) {
    line.push_back(char(c));
    if (c == '\n') break;
    c = read_byte(n, f);
  }
  return bytes_to_seq(line);
}

object file_flush(object fn) {
  int n = file_for_output(fn);
  errno = 0;
  check_write(n, file_table[n].fp, std::fflush(file_table[n].fp) != 0);
  return 1;
}

object file_where(object fn) {
  int n = open_entry(fn, "file must be open for where()");
  FILE* f = file_table[n].fp;
  if (file_table[n].mode & FM_APPEND) std::fflush(f);
  long pos = std::ftell(f);
  if (pos < 0) run_fatal("where() failed on this file");
  return int_or_atom(double(pos));
}

object file_seek(object args) {
  object fn = element(args, 1);
  int n = open_entry(fn, "file must be open for seek()");
  uint32_t pos = get_address("seek", element(args, 2));
  FILE* f = file_table[n].fp;
  int r = pos == 0xFFFFFFFFu ? std::fseek(f, 0, SEEK_END) : std::fseek(f, long(pos), SEEK_SET);
  return r == 0 ? 0 : 1;
}

// Sets a record lock of the given type over a range of an open entry; true when granted.
static bool set_lock(const FileEntry& e, short type, off_t start, off_t len) {
  std::fflush(e.fp);
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  return fcntl(fileno(e.fp), F_SETLK, &fl) == 0;
}

object file_lock(object args) {
  int n = open_entry(element(args, 1), nullptr);
  off_t start, len;
  if (!lock_range(element(args, 3), "3rd argument to lock_file must be a sequence of length 0 or 2",
                  start, len))
    return 0;
  const FileEntry& e = file_table[n];
  return set_lock(e, (e.mode & FM_WRITE) ? F_WRLCK : F_RDLCK, start, len) ? 1 : 0;
}

object file_unlock(object args) {
  int n = open_entry(element(args, 1), nullptr);
  off_t start, len;
  if (lock_range(element(args, 2), "2nd argument to unlock_file must be a sequence of length 0 or 2",
                 start, len))
    set_lock(file_table[n], F_UNLCK, start, len);
  return 1;
}
