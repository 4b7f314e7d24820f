// Compile-time errors, warnings and the front end's finishing step. Declared here so that
// the lexer and the compiler report through them; defined in the driver, which sees what a
// report needs: the scanner's position, the options and the console.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// The compile-error report: "tx.err" in the current directory.
extern std::string err_file_name;

// Recorded warnings, each already formatted with "Warning: %s\n" in the chosen language; no
// text occurs twice.
extern std::vector<std::string> warning_list;

// Reports a compile error (file name and line, message, source line and caret) on standard
// error and in the report file "tx.err", then ends the run with status 1.
[[noreturn]] void compile_error(const std::string& message);

// Reports a failure of the front end itself ("Internal Error at ..."), waits for Enter and
// ends the run through the fatal-error exit.
[[noreturn]] void internal_error(const std::string& message);
extern bool internal_error_raised;   // set by internal_error

// Records a warning unless the `warning` option is off or the same text is already recorded.
void add_warning(const std::string& message);

// Writes the recorded warnings to file f (1 or 2 for the standard streams, or an open report);
// f 0 means standard error with a pause after every 20th. Returns the number recorded.
int show_warnings(int f);
int show_warnings(std::FILE* f);

// Shows the recorded warnings and ends the run with the given status.
[[noreturn]] void cleanup(int status);

// Writes text to a front-end output: 1 standard output, 2 standard error.
void screen_output(int f, const std::string& text);
void screen_output(std::FILE* f, const std::string& text);
