// The console writer: every piece of text that reaches the screen passes here. It keeps
// a line buffer, expands tabs, wraps or cuts long lines and batches output so that a
// whole print reaches the screen in one go.
#pragma once
#include "core/object.h"

// Writes a zero-terminated text at the cursor.
void console_write(const char* text);

// While a batch is open, text reaches the screen only at line ends, column overflow and
// the end of the batch. Batches nest; the outermost end flushes.
void console_begin_batch();
void console_end_batch();
// Hands buffered text to the screen (also between batches).
void console_flush();

// Line wrap on (the default) or off: with it off, text past the last column is dropped.
void console_set_wrap(bool on);
bool console_wrap();

// The screen column (1-based) at which the next text starts; position and clear_screen
// set it.
void console_set_column(int col);
int console_column();

// Writes in a colour: flushes what is buffered, then switches the screen's text colour.
void console_set_color(int color);

// Another program has used the terminal (system, system_exec): mode 2 keeps its screen, the
// cursor being where it left it; any other mode starts a clear screen, line wrap as it was.
void console_after_other_program(int mode);

// The text-screen codes of machine_proc/machine_func: 6 cursor shape, 7 line wrap,
// 8 scroll {amount, top, bottom}, 9 text colour, 10 background colour (0..15, others
// ignored), 12 text rows (the rows in effect), 13 video configuration {colour display, mode,
// rows, columns, x pixels, y pixels, colours, pages}, 25 cursor position {row, column}.
object screen_service(int code, object arg);
