// Rendering one object as text: numbers, and sequences in braces, optionally broken over
// lines with indentation, within a line budget and a width, with paging on the console.
#pragma once
#include <cstdint>

#include "core/object.h"

struct PrintState {
  int dest;               // destination of text_output
  int64_t column;         // characters on the current line; -1: output stopped
  int32_t line_budget;    // lines that may still be started; 0: print nothing more
  int32_t width;          // a new line is started past this column
  int depth;              // nesting depth of the sequence being printed
  int left_margin;        // indentation added to element lines
  bool pretty;            // break sequences holding non-empty sequences over lines
  bool show_chars;        // show 32..127 also as characters
};

void render_object(PrintState& ps, object x);
