/*
 * Gives a running program its keys, directory listings, environment, dates, pauses and child
 * programs through POSIX calls. Arguments arrive as objects and are turned into byte strings;
 * results go back as new sequences or small integers, with -1 for cases such as a missing
 * directory or variable. Calls that read keys or start programs first bring back the program's
 * screen if the trace screen is showing. The two ways of starting a program share check_command
 * before the run and after_program after it. The run-time set-up at the end connects signals to
 * end_on_signal through interrupt_hook.
 */
#include "runtime/os_services.h"
#include "runtime/fault_guard.h"

#include <dirent.h>
#include <fnmatch.h>
#include <spawn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/exec_services.h"
#include "core/exec_state.h"
#include "core/interrupts.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "platform/text_screen.h"
#include "runtime/console.h"
#include "runtime/clock.h"
#include "runtime/fatal.h"
#include "runtime/file_table.h"
#include "runtime/low_memory.h"
#include "runtime/output.h"
#include "runtime/seq_text.h"

std::vector<std::string> saved_args;

namespace {

// The executor's stop and every blocking wait come here when a signal asks the run to end.
void end_on_signal() {
  // The hook may also be called when no end was asked for; then it just returns and the run goes
  // on.
  if (sig::exit_pending()) run_exit(1);
}

void restore_screen() {
  if (trace_screen_showing && restore_screen_hook) restore_screen_hook();
}

object seq_of_ints(std::initializer_list<int> v) {
  // Sequence elements count from 1, so i starts there and not at 0.
  SeqBlock* s = new_sequence(int32_t(v.size()));
  int i = 1;
  for (int x : v) elems(s)[i++] = x;
  return make_sequence_ref(s);
}

// One directory entry in the listing's 9-element form.
object make_entry(const std::string& shown, const std::string& path, const struct stat& st) {
  std::string attr;
  // The letters are added in the order r, h, d: a writable directory named ".cache" gives "hd".
  // The names "." and ".." are not marked hidden.
  if (access(path.c_str(), W_OK) != 0) attr += 'r';
  if (!shown.empty() && shown[0] == '.' && shown != "." && shown != "..") attr += 'h';
  if (S_ISDIR(st.st_mode)) attr += 'd';
  std::tm tm{};
  time_t t = st.st_mtime;
  localtime_r(&t, &tm);
  SeqBlock* s = new_sequence(9);
  object* e = elems(s);
  e[1] = bytes_to_seq(shown);
  e[2] = bytes_to_seq(attr);
  // Passed as a double because a file size may not fit in a 32-bit integer.
  e[3] = int_or_atom(double(st.st_size));
  e[4] = tm.tm_year + 1900;
  e[5] = tm.tm_mon + 1;
  e[6] = tm.tm_mday;
  e[7] = tm.tm_hour;
  e[8] = tm.tm_min;
  // Seconds are rounded down to an even number: 37 / 2 * 2 gives 36.
  e[9] = tm.tm_sec / 2 * 2;
  return make_sequence_ref(s);
}

// Copies the object words as they are, vector item 0 to element 1. An empty vector gives an empty
// sequence.
object list_of(std::vector<object>& items) {
  SeqBlock* s = new_sequence(int32_t(items.size()));
  for (size_t i = 0; i < items.size(); ++i) elems(s)[i + 1] = items[i];
  return make_sequence_ref(s);
}

// Words of a command line: blanks separate them; a word that starts with '"' runs to the
// next '"', without the quotes.
std::vector<std::string> split_words(const std::string& cmd) {
  std::vector<std::string> words;
  size_t i = 0, n = cmd.size();
  while (i < n) {
    while (i < n && (cmd[i] == ' ' || cmd[i] == '\t' || cmd[i] == '\n')) ++i;
    if (i >= n) break;
    std::string w;
    // A quote counts only at the start of a word: a"b c" gives the words a"b and c", while "a b"c
    // gives a b and c. Two quotes in a row give an empty word.
    if (cmd[i] == '"') {
      ++i;
      while (i < n && cmd[i] != '"') w.push_back(cmd[i++]);
      // Steps over the closing quote; without one the word has run to the end of the command.
      if (i < n) ++i;
    } else {
      while (i < n && cmd[i] != ' ' && cmd[i] != '\t' && cmd[i] != '\n') w.push_back(cmd[i++]);
    }
    words.push_back(w);
  }
  return words;
}

// What the screen needs after another program ran, by mode.
void after_program(int32_t mode) {
  if (mode == 1) {
    // The bell is left out when output is redirected, so that no stray byte lands in the file. The
    // wait for a key happens either way.
    if (stdout_is_console) std::fputc('\a', stdout);
    std::fflush(stdout);
    read_key(true);
  }
  console_after_other_program(mode);
}

// Callers use SEQ_PTR on the command right after this, so the atom test has to come first.
void check_command(object command, object mode, const char* name) {
  if (IS_ATOM(command)) run_fatal("first argument of %s must be a sequence", name);
  if (IS_SEQ(mode)) run_fatal("second argument of %s must be an atom", name);
  restore_screen();
}

// The executable a command word names: itself when it holds a '/', else found on PATH.
std::string find_program(const std::string& word) {
  if (word.find('/') != std::string::npos) return access(word.c_str(), X_OK) == 0 ? word : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The test is <= so that an empty last entry is still tried: for "/bin:" the second round starts
  // at 5, the size, and searches ".". The next start is 6, which ends the loop.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string full = (dir.empty() ? "." : dir) + "/" + word;
    struct stat st;
    // Directories can pass the X_OK test too, so only a regular file is accepted here.
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0)
      return full;
    start = end + 1;
  }
  return "";
}

int run_program(const std::vector<std::string>& words) {
  if (words.empty()) return -1;
  // Text still buffered here must go out before the child writes, or the two outputs would appear
  // in the wrong order.
  std::fflush(nullptr);
  std::vector<char*> argv;
  // The pointers lead into the strings of `words`, which must stay unchanged until the spawn has
  // returned.
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  // A program that cannot be found or started gives -1, as a failed spawn does.
  std::string program = find_program(words[0]);
  if (program.empty()) return -1;
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait; it is then repeated, so the child is still collected and its
  // status read.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A normal end gives the exit code, 0 to 255. A child killed by a signal has no exit code and
  // gives -1.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

}  // namespace

object wait_for_key() {
  restore_screen();
  // A prompt without a newline may still be buffered; it has to be visible before the wait blocks.
  std::fflush(stdout);
  return read_key(true);
}

object dir_listing(object name) {
  if (IS_SEQ(name) && SEQ_PTR(name)->length > 255) run_fatal("name for dir() is too long");
  std::string path = seq_to_bytes(name);
  // The size test keeps a lone "/" intact, so the root directory can be listed.
  while (path.size() > 1 && (path.back() == '/' || path.back() == ' ' || path.back() == '\t'))
    path.pop_back();
  if (path.size() >= 2 && path[path.size() - 1] == '.' && path[path.size() - 2] == '*')
    path.pop_back();
  std::vector<object> items;
  struct stat st;
  bool wild = path.find_first_of("*?") != std::string::npos;
  // An existing file that is not a directory gives a list of one entry, with the name after the
  // last '/' shown.
  if (!wild && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    std::string shown = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    items.push_back(make_entry(shown, path, st));
    return list_of(items);
  }
  std::string dir = path, pattern;
  if (wild) {
    size_t k = path.rfind('/');
    if (k == std::string::npos) {
      dir = ".";
      pattern = path;
    } else {
      dir.assign(path, 0, k ? k : 1);
      pattern.assign(path, k + 1, std::string::npos);
    }
  }
  if (dir.empty()) dir = ".";
  DIR* d = opendir(dir.c_str());
  if (!d) return -1;
  std::vector<std::string> names;
  while (dirent* de = readdir(d)) {
    // With no flags set, wildcards also match a leading dot, so "*" lists hidden names. An empty
    // pattern accepts every name, "." and ".." included.
    if (!pattern.empty() && fnmatch(pattern.c_str(), de->d_name, 0) != 0) continue;
    names.push_back(de->d_name);
  }
  closedir(d);
  // readdir promises no order; sorting by bytes makes the listing repeatable, with capitals before
  // small letters.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::string full = dir == "/" ? "/" + n : dir + "/" + n;
    // An entry may vanish between the reading of the directory and this call; it is then left out.
    if (lstat(full.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) stat(full.c_str(), &st);
    items.push_back(make_entry(n, full, st));
  }
  return list_of(items);
}

object current_dir() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) run_fatal("current directory not available");
  return bytes_to_seq(buf);
}

object change_dir(object path) { return chdir(seq_to_bytes(path).c_str()) == 0 ? 1 : 0; }

object sleep_seconds(object secs) {
  screen::flush();   // what the program put on the screen, pokes included, shows while it sleeps
  std::fflush(nullptr);
  int32_t n = get_int(secs);
  // Zero and negative times do not pause, though the output above has been flushed.
  if (n > 0) sig::pause_for(n);
  return 1;
}

object allow_break(object flag) {
  sig::allow_break(get_int(flag) != 0);
  return 1;
}

object break_count() { return sig::take_break_count(); }

void install_break_handler() {
  // The hook is set before the handlers go in, so a signal that arrives at once already finds it.
  interrupt_hook = end_on_signal;
  sig::install();
  fault_guard::install();
}

// ---- IL services ----

object svc_get_key() {
  restore_screen();
  std::fflush(stdout);
  int k = read_key(false);
  if (k < 0 && trace_on) {
    // While the trace screen steps, give the user time to press a key.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (k < 0 && std::chrono::steady_clock::now() < until) {
      // Pauses a millisecond between tries to spare the processor; a false result ends the wait
      // early.
      if (!sig::pause_for(0.001)) break;
      k = read_key(false);
    }
  }
  return k;
}

object svc_getenv(object name) {
  if (IS_ATOM(name)) run_fatal("argument to getenv must be a sequence");
  const char* v = std::getenv(seq_to_bytes(name).c_str());
  // A variable that is set but empty gives an empty sequence, which differs from the -1 of an
  // unset one.
  return v ? bytes_to_seq(v) : -1;
}

void svc_system(object command, object mode) {
  check_command(command, mode, "system()");
  // The longest command accepted is 1039 characters. Here a longer one is fatal, while
  // svc_system_exec returns -1 for it.
  if (SEQ_PTR(command)->length + 1 > 1040) run_fatal("system() command is too long");
  std::string cmd = seq_to_bytes(command);
  std::fflush(nullptr);
  // The command goes through the shell, so pipes and redirections work. Its result is dropped, as
  // this service returns nothing.
  int r = std::system(cmd.c_str());
  (void)r;
  after_program(get_int(mode));
}

object svc_system_exec(object command, object mode) {
  check_command(command, mode, "system_exec()");
  if (SEQ_PTR(command)->length + 1 > 1040) return -1;
  // No shell is involved: the command is split into words and started directly, so '|' and '*'
  // reach the program as plain text.
  int r = run_program(split_words(seq_to_bytes(command)));
  after_program(get_int(mode));
  return r;
}

object svc_command_line() {
  std::vector<object> items;
  // The saved list starts with the interpreter path twice. While executing, one copy is skipped:
  // (i, i, main, x) gives {i, main, x}.
  size_t first = executing ? 1 : 0;
  for (size_t i = first; i < saved_args.size(); ++i) items.push_back(bytes_to_seq(saved_args[i]));
  if (executing && command_line_name && *command_line_name)
    items.push_back(bytes_to_seq(command_line_name));
  return list_of(items);
}

object svc_date() {
  time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // The year counts from 1900, so 2024 is given as 124. Month, weekday and day of the year are
  // shifted to start at 1, with Sunday as 1.
  return seq_of_ints({tm.tm_year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                      tm.tm_wday + 1, tm.tm_yday + 1});
}

object svc_time() { return new_double(clock_time()); }

// Run-time state set up at hand-off: the interrupt key handler and the file table.
void svc_runtime_init() {
  file_table_init();
  install_break_handler();
  machine_init();
}
