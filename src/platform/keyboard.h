// Keys from the terminal: raw, unechoed mode only while a key is being read, escape sequences
// turned into 256 + PC scan code, UTF-8 input turned into code page 866.
#pragma once

// The next key, or -1 when none is waiting (wait = false) or input has ended.
int read_key(bool wait);

// Puts the terminal back into its normal mode (safe to call at any time, from any exit path).
void keyboard_restore();
