// Keys from the terminal: raw, unechoed mode only while a key is being read, escape sequences
// turned into 256 + PC scan code (from the terminal's own key strings), UTF-8 input turned
// into code page 866.
#pragma once
#include <cstddef>

// The next key, or -1 when none is waiting (wait = false) or input has ended.
int read_key(bool wait);

// Whether a pause whose prompt goes to descriptor fd may wait for a key: not when the keys
// come from a terminal while the prompt goes elsewhere (a pipe, a file), where nobody could
// see it and the run would hang. Keys from redirected input never wait on a person.
bool prompt_may_wait(int fd);

// Puts the terminal back into its normal mode (safe to call at any time, from any exit path).
void keyboard_restore();

// Mouse reporting of the terminal (keys and screen both a terminal): on, the terminal reports
// presses, releases and moves as mouse events (x and y 8 pixels a text column and row) and
// stays in raw mode, unechoed, between key reads; off, or keyboard_restore, ends it.
void keyboard_mouse_reporting(bool on);
// Takes the mouse reports the terminal has sent so far; other bytes wait for read_key.
void keyboard_poll_mouse();

// Bytes that arrived from the terminal before they were asked for (read while waiting for
// an answer of the terminal); they are the first keys read.
void keyboard_push(const char* bytes, size_t n);

// For signal handlers (async-signal-safe): whether raw mode is on, leaving it without
// forgetting it, and entering it again after the process was continued.
bool keyboard_raw_active();
void keyboard_restore_async();
void keyboard_reenter_async();
