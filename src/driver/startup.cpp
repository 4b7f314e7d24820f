/*
 * Takes one run from the command line to its exit status. tx_main reads the options, builds
 * saved_args, settles the language and the installation directory, has open_main_file find the
 * source, then hands over to the front end. The name being tried lives in file_name[1] throughout:
 * the search functions write it, and the can't-open message and main_path read it afterwards.
 * Failures past the option loop leave through cleanup, which ends the process.
 */
#include "driver/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/frontend.h"
#include "core/alloc.h"
#include "lexer/keylist.h"
#include "lexer/options.h"
#include "lexer/source_files.h"
#include "runtime/file_table.h"
#include "runtime/os_services.h"
#include "support/diagnostics.h"
#include "support/messages.h"

#ifndef TX_DATA_DIR
// The last resort of default_data_dir, for a build that configures no directory of its own.
#define TX_DATA_DIR "/usr/local/share/tarsel"
#endif

namespace {

const char* const interpreter_version = "3.2.ru";

// The name that stands for a program read from standard input in messages and reports.
const char* const kStdinName = "<stdin>";

// Goes to standard output for --help but to standard error after an unknown option.
const char* const kUsage =
    "usage: tx [option] [file [argument ...]]\n"
    "       tx [option] - [argument ...]   (the program comes from standard input)\n"
    "  -h, --help         print this text and exit\n"
    "  -v, -V, --version  print the interpreter's version and exit\n"
    "  --il               list the IL of every routine instead of running the program\n"
    "  --                 ends the options (for a file name that starts with '-')\n"
    "Options go before the file name; the words after it are the program's.\n"
    "A name without extension is tried with .tx, .txw and .txu, then as given.\n";

// Printed by --help only, so the text after a mistyped option stays short.
const char* const kEnvironment =
    "\nEnvironment:\n"
    "  TSLDIR         installation directory; its include folder is searched last for\n"
    "                 include files (default: the installed data directory)\n"
    "  TSLINC         more include directories, separated by ';'\n"
    "  TSLENCODING    cp866: standard streams and reports are code page 866 bytes;\n"
    "                 utf-8: they are UTF-8 (default: UTF-8 when the locale is)\n"
    "  TSLSCREENSHOT  PNG file to which the screen is written when the program ends: the\n"
    "                 last graphics screen shown if it used a graphics mode, else the\n"
    "                 text screen\n"
    "  TSLWINDOW      0: graphics modes stay in memory only, even on a desktop session\n"
    "  TX_LINEAR_MB   caps the program's linear memory, in MiB (64 to 4095; default 4 GiB)\n"
    "  PATH           searched for a main file named without a directory\n";

// The data directory of an installed interpreter: found from the binary's own location, so
// an installed tree still works when moved to another prefix; else the configured one.
std::string default_data_dir() {
#ifdef TX_DATA_FROM_BIN
  // readlink writes no terminating zero, so the string is built from the returned count.
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, size_t(n));
    // Keeps the last slash: /opt/bin/tx becomes /opt/bin/, and TX_DATA_FROM_BIN is appended
    // directly to that.
    dir.erase(dir.find_last_of('/') + 1);
    std::string data = dir + TX_DATA_FROM_BIN;
    struct stat st;
    // A missing path, or one that is not a directory, falls through to the configured directory.
    if (stat(data.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return data;
  }
#endif
  return TX_DATA_DIR;
}

// A '\' in a name typed by the user is read as '/'.
std::string host_name(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Strips the given characters from both ends and keeps those inside. A text made only of them
// gives an empty string, which ask_main_name takes as no name.
std::string trim(const std::string& s, const char* chars) {
  size_t a = s.find_first_not_of(chars);
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(chars);
  return s.substr(a, b - a + 1);
}

// The name typed at the prompt; ends the run with status 1 when it is empty.
std::string ask_main_name() {
  std::string banner = std::string("Tarsel Interpreter ") + interpreter_version + " " + msg(MSG_FOR_DOS);
  screen_output(2, banner);
  screen_output(2, msg(MSG_FILE_TO_EXECUTE));
  std::fflush(stderr);
  std::string line;
  // End of input finishes the line just as a newline does, so a last line without a newline still
  // counts, and a closed input gives an empty name.
  for (int c; (c = std::getchar()) != EOF;) {
    line.push_back(char(c));
    if (c == '\n') break;
  }
  screen_output(2, "\n");
  std::string name = trim(line, " \t\n");
  if (name.empty()) cleanup(1);
  return name;
}

}  // namespace

// The result always ends in a slash, so a file name can be appended as it is: "lib/a.tx" gives
// "lib/".
std::string dir_part(const std::string& path) {
  size_t k = path.find_last_of(slash_chars);
  if (k == std::string::npos) return std::string(".") + slash;
  return path.substr(0, k + 1);
}

bool has_extension(const std::string& name) {
  // Only the last dot matters, and a separator after it rules it out: in "my.dir/prog" the dot is
  // at 2 and the slash at 6, so there is no extension. A leading dot counts, as in ".tx".
  size_t dot = name.rfind('.');
  return dot != std::string::npos && name.find_first_of(slash_chars, dot) == std::string::npos;
}

int read_language_setting() {
  std::FILE* f = std::fopen("language.er", "rb");
  if (!f) return 1;
  // An empty file gives EOF here, which is not 'r', so the language stays 1.
  int c = std::fgetc(f);
  std::fclose(f);
  return c == 'r' ? 2 : 1;
}

// Entry 1 of file_name must exist before the call, because a hit on PATH overwrites it.
std::FILE* path_open_main(const std::string& name, const char* mode) {
  (void)mode;   // source files are always opened for reading
  if (std::FILE* f = source_open_regular(name)) return f;
  if (name.find_first_of(slash_chars) != std::string::npos) return nullptr;
  const char* path = std::getenv("PATH");
  if (!path) return nullptr;
  // The added separator closes the last directory, which would otherwise be collected but never
  // tried.
  std::string list = std::string(path) + path_separator;
  std::string dir;
  for (char c : list) {
    // Tabs are dropped anywhere; spaces only at the ends of an entry, so a directory such as "my
    // tools" keeps its inner space.
    if (c == '\t') continue;
    if (c == ' ' && dir.empty()) continue;
    if (c != path_separator) {
      dir.push_back(c);
      continue;
    }
    if (!dir.empty()) {
      // An entry never starts with a space, so a non-space is always found and the erase removes
      // trailing spaces only.
      dir.erase(dir.find_last_not_of(' ') + 1);
      std::string full = dir + slash + name;
      if (std::FILE* f = source_open_regular(full)) {
        file_name[1] = full;
        return f;
      }
    }
    dir.clear();
  }
  return nullptr;
}

void reset_driver_state() {
  language = 1;
  saved_args.clear();
  err_file_name = "tx.err";
}

std::FILE* open_main_file() {
  std::string name;
  // The first two entries are both the interpreter's path, so a third one is the main file.
  if (saved_args.size() >= 3) {
    name = saved_args[2];
  } else {
    name = ask_main_name();
    src_name = name;
  }
  // Drops names from an earlier call but keeps entry 0, so each push below lands at index 1.
  file_name.resize(1);
  if (name == "-") {
    file_name.push_back(kStdinName);
    return source_open_stdin();
  }
  name = host_name(name);
  if (has_extension(name)) {
    file_name.push_back(name);
    return path_open_main(name, "r");
  }
  // Makes entry 1 exist before the loop assigns to it and path_open_main possibly replaces it.
  file_name.push_back(std::string());
  // Each extension is tried in the current directory and along all of PATH before the next one, so
  // prog.tx on PATH wins over prog.txw in the current directory.
  for (const char* ext : {".tx", ".txw", ".txu"}) {
    file_name[1] = name + ext;
    if (std::FILE* f = path_open_main(file_name[1], "r")) return f;
  }
  // Last, the name as given (a script without extension started through "#!"); not on PATH,
  // where a system program of that name would be found.
  file_name[1] = name;
  if (std::FILE* f = source_open_regular(name)) return f;
  // The error message then names prog.tx, not the bare name tried last.
  file_name[1] = name + ".tx";
  return nullptr;
}

int tx_main(int argc, char** argv) {
  // Run-time support: storage and the standard files.
  alloc_init();
  file_table_init();

  // Interpreter options, only before the main file name.
  int first = 1;
  for (; first < argc; ++first) {
    const char* a = argv[first];
    if (a[0] != '-' || a[1] == 0) break;   // "-" is the program on standard input
    if (std::strcmp(a, "--") == 0) {
      ++first;
      break;
    }
    if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-v") == 0 ||
        std::strcmp(a, "-V") == 0) {
      std::printf("Tarsel Interpreter %s\n", interpreter_version);
      return 0;
    }
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(kUsage, stdout);
      std::fputs(kEnvironment, stdout);
      return 0;
    }
    if (std::strcmp(a, "--il") == 0) {
      // Only records the choice and reads on, so a --help after it still prints the text and
      // exits.
      il_listing_only = true;
      continue;
    }
    std::fprintf(stderr, "tx: unknown option %s\n%s", a, kUsage);
    return 1;
  }

  // The command line with its first element doubled.
  const std::string self = argc > 0 ? argv[0] : "tx";
  saved_args = {self, self};
  // Starting at first keeps the options out of the program's view: "tx --il a.tx 5" leaves tx, tx,
  // a.tx, 5.
  for (int k = first; k < argc; ++k) saved_args.push_back(argv[k]);

  // Set ahead of the first message below, which may be the prompt in open_main_file.
  language = read_language_setting();
  messages_init();
  keylist_init();
  warning_list.clear();

  const char* dir = std::getenv("TSLDIR");
  // Only an unset TSLDIR selects the default; one set to an empty text is used as it stands.
  install_dir = dir ? dir : default_data_dir();
  err_file_name = "tx.err";

  src_file = open_main_file();
  if (!src_file) {
    screen_output(2, msg_format(MSG_CANT_OPEN_MAIN, file_name[1].c_str()));
    cleanup(1);
  }
  // Taken after opening, since a file found on PATH has its full path in file_name[1] by now. For
  // "<stdin>" this gives the current directory.
  main_path = dir_part(file_name[1]);
  init_options();

  frontend_init();
  compile_program();
  // Shows the recorded warnings, then ends the run with status 0.
  cleanup(0);
}
