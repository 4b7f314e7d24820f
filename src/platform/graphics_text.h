// Text on a graphics page: the cursor and colours of text output while a graphics mode is in
// effect. Characters are drawn with the mode's bitmap font into the active page, on
// colour 0; the bottom line scrolls the page up by one text row.
#pragma once
#include <cstddef>

namespace gtext {

// Cursor to line 1, column 1 (after every mode change).
void reset();
int rows();
int cols();
// Same rules as the text screen: "\n" to column 1 of the next line, "\r" to column 1, text
// past the last column wraps when `wrap` is on and is dropped when it is off.
void out_text(const char* s, size_t n, bool wrap);
void set_position(int row, int col);   // 1-based, clamped
void get_position(int& row, int& col);
void clear();                          // colour 0; cursor to 1, 1
void set_text_color(int c);
// Rows top..bottom (1-based) up by amount text lines (down when negative).
void scroll(int amount, int top, int bottom);

}  // namespace gtext
