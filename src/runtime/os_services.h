// Operating-system services of running programs: keyboard, directories, environment,
// other programs, date and clock, and the Control-C key.
#pragma once
#include "core/object.h"

object wait_for_key();                 // the next key, waiting for it
object dir_listing(object name);       // entries, or -1
object current_dir();
object change_dir(object path);        // 1 or 0
object sleep_seconds(object secs);     // 1
object allow_break(object flag);       // 1
object break_count();                  // presses since the last call

// Installs the Control-C handler (when the executor starts).
void install_break_handler();
