// The host terminal under the emulated text screen: which standard stream is a terminal,
// its size and character set, buffered output of text and control sequences, the modes we
// change (colours, cursor, alternate screen) and putting all of them back on every way out
// of the process, including signals and Control-Z.
#pragma once
#include <cstddef>
#include <cstdint>

namespace term {

// The stream the screen is shown on: 1 when standard output is a terminal, else 2 when
// standard error is, else -1 (no screen: text written to it is not shown).
int screen_fd();

// Text rows and columns of the terminal now; 25 x 80 when there is no terminal.
void screen_size(int& rows, int& cols);

// True when text for people is UTF-8 (see support/host_text.h): the screen then shows code
// page 866 text as UTF-8.
bool utf8();

// Installs the handlers that restore the terminal on Control-Z and note window size
// changes. Called once the screen or the keyboard is first used on a terminal. (The
// termination signals are platform/signals.h's.)
void install_handlers();

// Set by the handlers; the screen view takes them (and clears them) before drawing.
bool take_resized();
bool take_resumed();

// Cursor position (1-based) reported by the terminal; false when it does not answer.
// Bytes typed before the answer are kept for the keyboard.
bool query_cursor(int& row, int& col);

// Bytes for the screen stream, buffered; write_cell turns a code page 866 character into
// what the terminal shows for it. flush() hands everything to the terminal.
void write(const char* s, size_t n);
void write_cell(uint8_t ch);
void flush();

// Control sequences. Colours are PC colours 0..15, given as one attribute byte
// (background << 4 | text colour); attribute 7 is the terminal's own default colours.
void move_cursor(int row, int col);
void set_attribute(uint8_t attr);
void clear_all();
// Scrolls rows top..bottom up by n lines (down when n < 0).
void scroll_region(int top, int bottom, int n);
void show_cursor(bool on);
// PC cursor shape word: bit 13 hides the cursor, a start line at or above the middle of
// the character cell gives a block, else an underline.
void set_cursor_shape(int shape);
// The alternate screen (the trace display lives there).
void use_alternate_screen(bool on);
bool on_alternate_screen();

// Puts every mode back: main screen, default colours, visible default cursor, normal key
// mode. Safe on every exit path; flushes pending output first.
void restore();

// Puts the modes back with async-signal-safe calls only, for a signal handler that must end
// the process at once; the modes stay recorded.
void restore_async();

// How colours are written: 16 (basic and bright), 256 (fixed palette indexes) or 24-bit.
int colour_depth();

// UTF-8 form of one code page 866 character (1 to 3 bytes); returns the byte count.
int cp866_to_utf8(uint8_t c, char* out);

}  // namespace term
