// Process-wide state of the driver: the version, the command line as the front end sees it
// and the name of the compile-error report.
#pragma once
#include <string>
#include <vector>

extern const char* const interpreter_version;   // "3.2.ru"

// The command line as the front end sees it: `saved_args`, except that a name typed at the
// prompt makes it (interpreter path, name). 0-based vector: arguments[2] is the main file.
extern std::vector<std::string> arguments;
extern int argument_count;                 // arguments.size()

extern std::string err_file_name;          // "tx.err"

// Resets the driver's state, the message language, the saved command line and the source
// file names to their start-up values (used by tests).
void reset_driver_state();
