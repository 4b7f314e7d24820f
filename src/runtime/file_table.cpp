// The file table and the output/input caches.
#include "runtime/file_table.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/exec_state.h"
#include "runtime/fatal.h"
#include "support/host_text.h"
#include "support/messages.h"

FileEntry file_table[kMaxFiles];
bool stdout_is_console = false;
bool stderr_is_console = false;
bool con_file_opened = false;

namespace {
// The standard entries exist before any code of the run writes.
struct StandardFiles {
  // This object has to stay below file_table, since statics in one source file are constructed in
  // order and this call assigns into that array. `initialised` may follow it, because its constant
  // false is in place before any constructor runs.
  StandardFiles() { file_table_init(); }
} standard_files;
}  // namespace

namespace {

bool initialised = false;
// The file number last resolved for output/input; NOVALUE never matches a number.
object out_cache = NOVALUE;
int out_cache_fn = -1;
object in_cache = NOVALUE;
int in_cache_fn = -1;

int resolve(object fn, int bit, object& cache, int& cache_fn) {
  // A hit skips the open and mode checks below, so the caches must be cleared when an entry
  // closes, or a closed number would still pass.
  if (fn == cache && IS_INT(fn)) return cache_fn;
  int n = check_file_number(fn);
  if (file_table[n].mode == 0) run_fatal("file number %d is not open", n);
  if (!(file_table[n].mode & bit)) run_fatal("wrong file mode for attempted operation");
  // Only integers are cached: for a boxed atom the object is a reference, not the number itself.
  cache = IS_INT(fn) ? fn : NOVALUE;
  cache_fn = n;
  return n;
}

}  // namespace

void file_table_init() {
  if (initialised) return;
  initialised = true;
  for (auto& e : file_table) e = FileEntry{};
  file_table[0] = {stdin, FM_READ, ""};
  file_table[1] = {stdout, FM_WRITE, ""};
  file_table[2] = {stderr, FM_WRITE, ""};
  stdout_is_console = isatty(1);
  stderr_is_console = isatty(2);
}

int check_file_number(object fn) {
  if (IS_SEQ(fn)) run_fatal("file number must be an atom");
  double d = IS_INT(fn) ? double(fn) : atom_value(fn);
  // Written as a negated range test so that NaN fails too. -0.5 passes as 0 and 39.9 as 39, while
  // 40 fails.
  if (!(d > -1.0 && d < double(kMaxFiles)))   // truncation toward zero lands in 0..39
    run_fatal("bad file number (%ld)", long(d > -2147483648.0 && d < 2147483648.0
                                                  ? int32_t(d) : int32_t(0x80000000u)));
  return int(d);
}

int file_for_output(object fn) {
  file_table_init();
  return resolve(fn, FM_WRITE, out_cache, out_cache_fn);
}

int file_for_input(object fn) {
  file_table_init();
  return resolve(fn, FM_READ, in_cache, in_cache_fn);
}

void clear_file_caches() {
  out_cache = in_cache = NOVALUE;
  out_cache_fn = in_cache_fn = -1;
}

int open_user_files() {
  int n = 0;
  for (int i = kFirstUserFile; i < kMaxFiles; i++) n += file_table[i].mode != 0;
  return n;
}

// The entry is not reserved: it stays free until the caller sets its mode, so a failed open has
// nothing to undo.
int free_file_entry() {
  for (int i = kFirstUserFile; i < kMaxFiles; i++)
    if (file_table[i].mode == 0) return i;
  return -1;
}

namespace {
bool write_failure_reported = false;
}  // namespace

void check_write(int n, FILE* f, bool failed) {
  if (!f || (!failed && !std::ferror(f))) return;
  // Saved first, because the calls that follow may change errno.
  int err = errno;
  std::clearerr(f);
  report_write_failure(n, err);
}

void report_write_failure(int n, int err) {
  if (err == EPIPE || write_failure_reported) return;
  // Set before run_fatal, so the flush at the end of the run doesn't report a second failure.
  write_failure_reported = true;
  std::string text = msg_format(MSG_WRITE_FAILED, n, std::strerror(err));
  if (executing) run_fatal("%s", text.c_str());
  std::string line = people_text(text + "\n");
  std::fflush(stdout);
  // Written straight to descriptor 2, without passing through the stderr stream's own state.
  ssize_t w = ::write(2, line.data(), line.size());
  (void)w;
}

bool flush_all_files() {
  bool fine = !write_failure_reported;
  for (int n = 1; n < kMaxFiles; n++) {
    FILE* f = file_table[n].fp;
    if (!f || file_table[n].mode == 0) continue;
    // An error flag left by an earlier write can be set although this flush succeeds; zeroing
    // errno keeps an old EPIPE from hiding it.
    errno = 0;
    bool failed = std::fflush(f) != 0 || std::ferror(f);
    if (failed && errno != EPIPE && !write_failure_reported) {
      check_write(n, f, true);
      fine = false;
    }
  }
  return fine;
}
