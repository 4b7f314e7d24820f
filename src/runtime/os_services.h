// Operating-system services of running programs: keyboard, directories, environment,
// other programs, date and clock, and the Control-C key.
#pragma once
#include <string>
#include <vector>

#include "core/object.h"

// The command line as start-up saved it: first element doubled and interpreter options
// removed, (interpreter path, interpreter path, main file, program arguments...). Never
// changed after start-up; `command_line` of a running program is built from it.
extern std::vector<std::string> saved_args;

object wait_for_key();                 // the next key, waiting for it
object dir_listing(object name);       // entries, or -1
object current_dir();
object change_dir(object path);        // 1 or 0
object sleep_seconds(object secs);     // 1
object allow_break(object flag);       // 1
object break_count();                  // presses since the last call

// Installs the Control-C handler (when the executor starts).
void install_break_handler();
