// Console writer over the text screen.
#include "runtime/console.h"

#include <cstdlib>

#include "platform/text_screen.h"

namespace {

constexpr int kLineBuffer = 200;

char line[kLineBuffer];
int count = 0;            // characters in the line buffer
int start_col = 0;        // screen column of line[0]; 0 until taken from the screen
bool wrap_on = true;
int batch_depth = 0;      // flush-each-write is on while no batch is open

void start() {
  static bool registered = false;
  if (!registered) {
    // Whatever way the process ends, buffered screen text is shown.
    registered = true;
    std::atexit([] { console_flush(); });
  }
  if (start_col == 0) {
    int r, c;
    screen::get_position(r, c);
    start_col = c;
  }
}

// Hands the buffer to the screen; the next text starts at `next_col`.
void hand_over(int next_col) {
  if (count > 0) screen::out_text(line, size_t(count));
  count = 0;
  start_col = next_col;
}

}  // namespace

void console_write(const char* text) {
  start();
  const int cols = screen::cols();
  for (const char* p = text; *p; p++) {
    char ch = *p;
    if (start_col + count > cols) {
      if (wrap_on) {
        hand_over(1);
      } else if (ch != '\n' && ch != '\r') {
        continue;
      }
    }
    if (count >= kLineBuffer - 9) hand_over(start_col + count);   // room for a tab
    if (ch == '\t') {
      int col = start_col + count;
      int stop = ((col - 1) / 8 + 1) * 8 + 1;
      while (col < stop && col <= cols) {
        line[count++] = ' ';
        col++;
      }
    } else if (ch == '\n' || ch == '\r') {
      line[count++] = ch;
      hand_over(1);
    } else if (start_col <= cols) {
      line[count++] = ch;
    }
  }
  if (batch_depth == 0) console_flush();
}

void console_flush() {
  start();
  if (count > 0) hand_over(start_col + count);
  screen::flush();
}

void console_begin_batch() { batch_depth++; }

void console_end_batch() {
  if (batch_depth > 0 && --batch_depth == 0) console_flush();
}

void console_set_wrap(bool on) {
  wrap_on = on;
  screen::set_wrap(on);
}
bool console_wrap() { return wrap_on; }

void console_set_column(int col) {
  start();
  if (count > 0) screen::out_text(line, size_t(count));
  count = 0;
  start_col = col;
}

int console_column() {
  start();
  return start_col + count;
}

void console_set_color(int color) {
  start();
  if (count > 0) hand_over(start_col + count);
  screen::set_text_color(color);
}
