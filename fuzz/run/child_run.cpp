/*
 * Starts an interpreter on one program with fork and exec, and turns the way it ended into a
 * verdict. The source, both output streams and tx.err pass between parent and child as files in a
 * new scratch directory, so the parent can wait without draining pipes. run_program reads those
 * files into an Outcome before the directory goes; fault and compile_error then judge one Outcome,
 * and difference compares two. fault and difference return an empty string when there is nothing
 * to report.
 */
#include "child_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "program_gen.h"

#ifndef TX_FUZZ_DEFAULT_TX
#define TX_FUZZ_DEFAULT_TX "tx"
#endif

namespace fuzzrun {
namespace {

// Serves twice: as the child's file-size limit and as the most slurp reads, so a file the child
// wrote is read whole. 64 << 20 is 67108864 bytes.
constexpr long kOutputLimit = 64 << 20;

// The string starts at the full limit and is cut to the count read. A file that cannot be opened
// gives a count of 0, hence "", which is how a run without tx.err gets an empty report.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string s(size_t(kOutputLimit), '\0');
  f.read(s.data(), kOutputLimit);
  s.resize(size_t(f.gcount()));
  return s;
}

// Empties the directory first, since rmdir needs it empty. lstat does not follow links, so a link
// to a directory is unlinked and its target left alone.
void remove_tree(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
      std::string p = dir + "/" + e->d_name;
      struct stat st;
      if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) remove_tree(p);
      else unlink(p.c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string interpreter_path() {
  const char* e = getenv("TX_FUZZ_TX");
  return e && *e ? e : TX_FUZZ_DEFAULT_TX;
}

// A suppression file for the sanitizer's alignment reports, written once.
const std::string& alignment_suppressions() {
  static const std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/txfuzz-supp-XXXXXX";
    std::vector<char> name(p.begin(), p.end());
    name.push_back(0);
    // mkstemp fills in the name in place, hence the writable copy ended by a zero. If it fails,
    // the empty path makes run_program leave the option out.
    int fd = mkstemp(name.data());
    if (fd < 0) return std::string();
    const char text[] = "alignment:*\nsigned-integer-overflow:*\n";
    if (write(fd, text, sizeof text - 1) < 0) {}
    close(fd);
    return std::string(name.data());
  }();
  return path;
}

Outcome run_program(const std::string& interpreter, const std::string& source,
                    const std::vector<std::string>& wrapper, bool poked, int seconds) {
  Outcome o;
  const std::string& supp = poked ? alignment_suppressions() : std::string();
  std::string ubsan = "print_stacktrace=1:halt_on_error=1";
  if (!supp.empty()) ubsan += ":suppressions=" + supp;
  const char* tmp = getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/txfuzz-XXXXXX";
  std::vector<char> dir(tmpl.begin(), tmpl.end());
  dir.push_back(0);
  if (!mkdtemp(dir.data())) {
    perror("mkdtemp");
    abort();
  }
  std::string work = dir.data();
  {
    // The inner block closes the stream, so the source is written out before the fork.
    std::ofstream f(work + "/t.tx", std::ios::binary);
    f << source;
  }
  std::vector<std::string> argv = wrapper;
  // The child changes directory before exec, so an interpreter path that contains a slash has to
  // be absolute.
  argv.push_back(interpreter);
  argv.push_back("t.tx");

  pid_t pid = fork();
  if (pid < 0) {
    perror("fork");
    abort();
  }
  if (pid == 0) {
    // The fuzzer's own signal mask and ignored signals would pass through exec.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    // Output past the file-size limit fails with an error the interpreter reports, rather
    // than a signal: a program may print a corrupted sequence of any length.
    signal(SIGXFSZ, SIG_IGN);
    rlimit fsize = {rlim_t(kOutputLimit), rlim_t(kOutputLimit)};
    setrlimit(RLIMIT_FSIZE, &fsize);
    // A group of its own lets the parent kill the program's descendants along with it.
    setpgid(0, 0);
    if (chdir(work.c_str()) != 0) _exit(120);
    int in = open("/dev/null", O_RDONLY);
    int out = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open("err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // A program never needs more than a few seconds of CPU; a small linear memory makes
    // runaway allocation end quickly with the out-of-memory report.
    rlimit cpu = {rlim_t(seconds), rlim_t(seconds + 1)};
    setrlimit(RLIMIT_CPU, &cpu);
    rlimit core = {0, 0};
    setrlimit(RLIMIT_CORE, &core);
    setenv("TSLENCODING", "cp866", 1);
    setenv("TX_LINEAR_MB", "64", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=0:handle_abort=1", 1);
    setenv("UBSAN_OPTIONS", ubsan.c_str(), 1);
    unsetenv("TERM");
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(121);
  }
  // Wall-clock limit, wider than the CPU limit so that it also catches a child that sleeps or
  // waits: 10 seconds allow 15 alone and 100 under a wrapper.
  double deadline = now() + seconds * (wrapper.empty() ? 1.5 : 10.0);
  int st = 0;
  for (;;) {
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) break;
    if (now() > deadline) {
      o.timed_out = true;
      kill(-pid, SIGKILL);
      // The group may not exist yet if the child has not reached setpgid, so the child is also
      // killed by its own number; waitpid then reaps it.
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      break;
    }
    usleep(500);
  }
  // After a time-out status stays -1 and signal 0, so the parent's own SIGKILL is not taken for a
  // crash.
  if (!o.timed_out) {
    if (WIFEXITED(st)) o.status = WEXITSTATUS(st);
    else if (WIFSIGNALED(st)) o.signal = WTERMSIG(st);
  }
  o.out = slurp(work + "/out");
  o.err = slurp(work + "/err");
  o.report = slurp(work + "/tx.err");
  // TX_FUZZ_KEEP keeps the scratch directory of every run, to replay it by hand.
  if (getenv("TX_FUZZ_KEEP")) fprintf(stderr, "kept %s\n", work.c_str());
  else remove_tree(work);
  return o;
}

bool compile_error(const Outcome& o) {
  // The texts searched for in both files rule out a run-time failure. A missing tx.err has no
  // colon and so is no compile error.
  return o.status == 1 && o.err.find("--> See tx.err") == std::string::npos &&
         o.err.find("Runtime error") == std::string::npos &&
         o.err.find("run out of memory") == std::string::npos && o.report.find(":") != std::string::npos &&
         o.report.find("Global & Local Variables") == std::string::npos &&
         o.report.find("Traceback") == std::string::npos;
}

std::string fault(const Outcome& o, bool checked) {
  // A program that overwrote its own words may send the interpreter round a cycle it made
  // (a free list, a sequence that holds itself): that spoils only its own run.
  if (!checked && (o.timed_out || o.signal == SIGXCPU)) return "";
  if (o.timed_out) return "no end within the time limit";
  if (o.signal) return "killed by signal " + std::to_string(o.signal) + " (" + strsignal(o.signal) + ")";
  // Searched before the status is judged, since a report may come with exit status 1, which is
  // otherwise accepted.
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                           "terminate called", "Assertion `", "==ERROR", "Valgrind"})
    if (o.err.find(mark) != std::string::npos) return std::string("report on standard error: ") + mark;
  if (o.status == 121) return "the interpreter could not be started";
  if (o.status != 0 && o.status != 1 && o.status != fuzzgen::kAbortCode)
    return "exit status " + std::to_string(o.status);
  if (!checked) return "";
  std::string end = std::string(fuzzgen::kEndMarker) + "\n";
  std::string aborted = std::string(fuzzgen::kAbortMarker) + "\n";
  if (o.status == 0 && !ends_with(o.out, end)) return "status 0 without the program's last line";
  if (o.status == fuzzgen::kAbortCode && !ends_with(o.out, aborted))
    return "abort status without the line written before abort()";
  if (o.status == 1 && o.err.empty()) return "status 1 without a message";
  if (o.status == 1 && ends_with(o.out, end)) return "status 1 after the program's last line";
  return "";
}

namespace {
// Standard error without the sanitizer's warnings about the stack switch of a fault report,
// which only the sanitized build writes.
std::string without_warnings(const std::string& err) {
  // In "abc==123==WARNING..." the inner loop walks back over the process number, keeps "abc" and
  // drops the rest of that line and the next two lines, so the text after them joins on to "abc".
  std::string r;
  size_t skip = 0;
  for (size_t i = 0; i < err.size();) {
    size_t e = err.find('\n', i);
    size_t end = e == std::string::npos ? err.size() : e + 1;
    std::string l = err.substr(i, end - i);
    size_t w = l.find("WARNING: ASan is ignoring requested __asan_handle_no_return");
    if (w != std::string::npos) {
      while (w > 0 && (l[w - 1] == '=' || (l[w - 1] >= '0' && l[w - 1] <= '9'))) --w;
      r += l.substr(0, w);
      skip = 2;
    } else if (skip > 0) {
      --skip;
    } else {
      r += l;
    }
    i = end;
  }
  return r;
}
}  // namespace

std::string difference(const Outcome& a, const Outcome& b) {
  if (a.timed_out != b.timed_out) return "only one run ended in time";
  if (a.status != b.status || a.signal != b.signal)
    return "exit status " + std::to_string(a.status) + " against " + std::to_string(b.status);
  if (a.out != b.out) return "standard output differs";
  if (without_warnings(a.err) != without_warnings(b.err)) return "standard error differs";
  if (a.report != b.report) return "tx.err differs";
  return "";
}

}  // namespace fuzzrun
