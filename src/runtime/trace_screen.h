// The trace display: the source around the current traced line, a prompt row and the
// variable slots, drawn on a screen of its own (the terminal's alternate screen) while the
// program's screen is kept aside and put back whenever the program needs it.
#pragma once
#include <cstdint>

#include "core/symbol_record.h"

// Geometry of the display for R rows and C columns.
struct TraceGeometry {
  int rows, cols;
  int var_rows;      // V = (R - 1) / 6, at most 7
  int var_cols;      // K = C / 20, at most 6
  int slots;         // V * K
  int source_rows;   // H = R - V - 2
  int prompt_row;    // H + 2
};
TraceGeometry trace_geometry(int rows, int cols);
const TraceGeometry& trace_shown_geometry();

// Shows the display for traced line `line` (when the program's screen is in use).
void show_trace_display(int32_t line);
// Moves the highlight to `line`, redrawing the window around it when it leaves the window.
void move_trace_highlight(int32_t line);
// Puts the program's screen back (the restore_screen_hook).
void restore_program_screen_from_trace();

// The trace display's own image, kept aside while something else uses the screen (F1, the
// full display of a value) and put back afterwards.
void save_trace_image();
void load_trace_image();
// Shows the saved image as the display again after the program's screen was shown (F1).
void show_trace_display_again();

// Variable slots.
void trace_display_var(SymRec* var, bool full);
void trace_erase_var(const SymRec* var);
void trace_refresh_slots();
void trace_erase_privates(const SymRec* routine);

// Drawing helpers shared with the key loop: cursor to (row, col), colours, text.
void trace_goto(int row, int col);
void trace_colours(int text, int background);
void trace_text(const char* s);
// Blanks rows top..bottom in the background colour.
void trace_clear_rows(int top, int bottom, int background);

// Waits for a key for the trace display; -1 when no key can come (input ended).
int trace_wait_key();

// The routine whose code is running (the top level when none).
SymRec* trace_current_routine();
