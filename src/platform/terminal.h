// The host terminal under the emulated text screen: which standard stream is a terminal,
// its size, its character set, and byte output with control sequences.
#pragma once
#include <cstddef>
#include <cstdint>

namespace term {

// The stream the screen is shown on: 1 when standard output is a terminal, else 2 when
// standard error is, else -1 (no screen: text written to it is not shown).
int screen_fd();

// Text rows and columns of the screen; 25 x 80 when there is no terminal.
void screen_size(int& rows, int& cols);

// True when text for people is UTF-8 (see support/host_text.h): the screen then shows code
// page 866 text as UTF-8.
bool utf8();

// Writes bytes to the screen stream, translating code page 866 when utf8(). Buffered;
// flush() hands everything to the terminal.
void write(const char* s, size_t n);
void flush();

// Control sequences: cursor to (row, col) 1-based, clear, colour (0..15 PC colours).
void move_cursor(int row, int col);
void clear();
void set_color(int fg);
void set_background(int bg);
// Shows or hides the cursor.
void show_cursor(bool on);
// Scrolls rows top..bottom up by n lines (down when n < 0).
void scroll_region(int top, int bottom, int n);
// Puts the terminal's colours back to its defaults when a colour was set (at exit).
void reset_colors();

// UTF-8 form of one code page 866 character (1 to 3 bytes); returns the byte count.
int cp866_to_utf8(uint8_t c, char* out);

}  // namespace term
