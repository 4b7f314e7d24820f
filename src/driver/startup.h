// The interpreter's entry: options, the command line, the main file, compilation and run.
#pragma once
#include <cstdio>
#include <string>

// Runs one invocation: `tx [--version | --help | --il] [main file [program arguments...]]`.
// Options are read only before the main file name; every word after it belongs to the
// program. Returns (or exits with) the process status.
int tx_main(int argc, char** argv);

// Puts the message language, the saved command line and the report name back to their
// start-up values (tests).
void reset_driver_state();

// Opens the main file named by `saved_args` (asking for a name when there is none), trying
// ".tx", ".txw", ".txu" for a name without extension; records the name in file_name[1].
// nullptr when it cannot be opened (file_name[1] then names the last plain try).
std::FILE* open_main_file();

// Opens `name` as given, else (when it has no directory part) in each directory of PATH;
// a file found through PATH gets its full path as file_name[1]. nullptr when not found.
std::FILE* path_open_main(const std::string& name, const char* mode);

// Whether a file name has an extension: a '.' after its last directory separator.
bool has_extension(const std::string& name);

// 2 when "language.er" in the current directory starts with 'r', else 1.
int read_language_setting();

// The directory part of a path up to and including its last slash, "./" when it has none.
std::string dir_part(const std::string& path);
