// The emulated text screen: cursor, colours, line wrap and the screen memory image at
// #B8000 (character and attribute bytes, row after row), shown on the host terminal.
// This is the text-output half of the screen library the console writer hands text to.
#pragma once
#include <cstddef>
#include <cstdint>

namespace screen {

constexpr uint32_t kTextMemory = 0xB8000;
constexpr uint32_t kTextMemoryEnd = 0xC0000;

// Takes the size from the terminal (25 x 80 without one). Called lazily by every entry.
void init();

int rows();
int cols();
// At least 16 colours and not monochrome.
bool color_display();

// Writes text at the cursor: "\n" goes to column 1 of the next line, "\r" to column 1;
// past the last column the text continues on the next line when line wrap is on and is
// dropped when it is off. The bottom line scrolls the screen up.
void out_text(const char* s, size_t n);

void set_position(int row, int col);          // 1-based, clamped to the screen
void get_position(int& row, int& col);
void clear();                                 // background colour; cursor to 1, 1
void set_wrap(bool on);
bool wrap();
void set_text_color(int c);                   // 0..15
int text_color();
void set_background_color(int c);             // 0..15
// Cursor shape word: bit 13 set hides the cursor.
void set_cursor_shape(int shape);
// Scrolls rows top..bottom (1-based) up by amount lines (down when negative); the rows
// that come in are blank. |amount| beyond the window's height clears it.
void scroll(int amount, int top, int bottom);

// Hands everything written so far to the terminal.
void flush();

// One cell of the screen (1-based) with its attribute byte (background << 4 | colour),
// written to the memory image and shown, without moving the cursor; off-screen cells are
// ignored. read_cell gives a blank for them.
void write_cell(int row, int col, uint8_t ch, uint8_t attr);
void read_cell(int row, int col, uint8_t& ch, uint8_t& attr);

}  // namespace screen
