// Process-wide state of the driver: the message language, the saved command line, the
// installation directory, the main file and the table of source-file names.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

extern int language;                       // 1 English, 2 Russian
extern const char* const interpreter_version;   // "3.2.ru"

// The command line as start-up saved it, first element doubled and interpreter options
// removed: (interpreter path, interpreter path, main file, program arguments...).
// Never changed after start-up; `command_line` of a running program is built from it.
extern std::vector<std::string> saved_args;

// The command line as the front end sees it: `saved_args`, except that a name typed at the
// prompt makes it (interpreter path, name). 0-based vector: arguments[2] is the main file.
extern std::vector<std::string> arguments;
extern int argument_count;                 // arguments.size()

extern std::string install_dir;            // $TSLDIR, else TX_DATA_DIR
extern std::string err_file_name;          // "tx.err"
extern std::string src_name;               // main file name typed at the prompt, else ""

// Names of every source file read, indexed by file number (1-based): file_name[0] is an
// unused empty entry, file_name[1] the main file. Number of files = file_name.size() - 1.
extern std::vector<std::string> file_name;

extern FILE* src_file;                     // the open file being read by the scanner
extern std::string main_path;              // directory part of file_name[1], with its slash

// Platform constants.
constexpr char path_separator = ':';       // separates entries of PATH and TSLINC
constexpr char slash = '/';                // joins a directory and a file name
constexpr const char* slash_chars = "/";   // characters that end a directory part

// Resets everything above to its start-up value (used by tests).
void reset_driver_state();
