// The terminal's description in the terminfo database (kept apart: its header defines macros
// with everyday names).
#pragma once

// A string capability such as "kcuu1" (the up-arrow key), or nullptr when absent.
const char* terminfo_string(const char* name);
// A number capability such as "colors", or -1 when absent.
int terminfo_number(const char* name);
