// Shows the cells of the text screen on the host terminal. It keeps a copy of what the
// terminal shows and sends only the cells that differ, so a poke into the screen memory is
// repainted at the next sync, and a sync with nothing changed costs a comparison.
#pragma once
#include <cstdint>

namespace view {

// Starts showing a screen of rows x cols cells; the terminal is taken to show the cells as
// they are now (nothing is repainted until they change).
void attach(const uint8_t* cells, int rows, int cols);

// Sends the changed cells and the cursor position to the terminal's buffer.
void sync(const uint8_t* cells, int cursor_row, int cursor_col);

// The screen was cleared to blanks of `attr` (the terminal is cleared as well).
void cleared(uint8_t attr);

// Rows top..bottom (1-based) moved up by n (down when n < 0): the terminal does the same.
// Call sync first, with the cells as they were before the move.
void scrolled(int top, int bottom, int n);

// Switches the terminal between the main and the alternate screen. The alternate screen
// starts blank; the main screen comes back as it was left.
void switch_screen(bool alternate);

// Forget what the terminal shows: everything is repainted at the next sync.
void invalidate();

}  // namespace view
