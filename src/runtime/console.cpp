// Console writer over the text screen.
#include "runtime/console.h"

#include <cstdlib>
#include <initializer_list>

#include "platform/text_screen.h"
#include "runtime/fatal.h"

namespace {

// Gathers text in one line buffer and passes it to the screen in runs, with start_col + count as
// the column of the next character. console_write fills the buffer; line ends, column overflow, a
// nearly full buffer and flushes empty it. The buffer, the column and the batch depth are shared
// state, so code that moves the cursor must also correct the column here. screen_service sits on
// top and flushes pending text before it scrolls, changes wrap or reads the cursor.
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
    // The next column lies past the edge. With wrap on, the text so far goes out and counting
    // restarts at column 1; with wrap off, characters are dropped until a line end arrives.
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
      // Tab stops are columns 1, 9, 17 and so on: from column 8 or 1 the stop is 9, from 9 it is
      // 17. Padding ends early at the last column.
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
  // The argument is computed before hand_over sets count to 0, so the column moves on by the text
  // sent.
  if (count > 0) hand_over(start_col + count);
  screen::flush();
}

void console_begin_batch() { batch_depth++; }

void console_end_batch() {
  // An end without an open batch is ignored, so the depth cannot become negative.
  if (batch_depth > 0 && --batch_depth == 0) console_flush();
}

void console_set_wrap(bool on) {
  wrap_on = on;
  screen::set_wrap(on);
}
bool console_wrap() { return wrap_on; }

// Sends pending text first, since it belongs to the old column. Only the bookkeeping changes here;
// the screen cursor is not moved.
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

void console_after_other_program(int mode) {
  console_flush();
  if (mode == 2) {
    screen::take_cursor_from_terminal();
  } else {
    screen::clear();
    // Applies the remembered wrap setting to the screen again after the clear.
    console_set_wrap(wrap_on);
  }
  console_set_column(screen::video().cursor_col);
  screen::flush();
}

void console_set_color(int color) {
  start();
  if (count > 0) hand_over(start_col + count);
  screen::set_text_color(color);
}

namespace {

// Reads a 1-based element; a missing one, or an argument that is no sequence, reads as 0.
object element(object s, int i) {
  if (!IS_SEQ(s) || i > SEQ_PTR(s)->length) return 0;
  return elems(SEQ_PTR(s))[i];
}

object int_list(std::initializer_list<int32_t> xs) {
  SeqBlock* s = new_sequence(int32_t(xs.size()));
  int32_t i = 1;
  for (int32_t x : xs) elems(s)[i++] = x;
  return make_sequence_ref(s);
}

}  // namespace

object screen_service(int code, object arg) {
  if (trace_screen_showing && restore_screen_hook) restore_screen_hook();
  switch (code) {
    case 6:
      screen::set_cursor_shape(get_int(arg));
      break;
    case 7:
      console_flush();
      console_set_wrap(get_int(arg) != 0);
      break;
    case 8:
      console_flush();
      screen::scroll(get_int(element(arg, 1)), get_int(element(arg, 2)), get_int(element(arg, 3)));
      break;
    case 9:
      console_set_color(get_int(arg));
      break;
    case 10: {
      int c = get_int(arg);
      if (c >= 0 && c <= 15) {
        console_flush();
        screen::set_background_color(c);
      }
      break;
    }
    case 12:
      return screen::rows();
    case 13:
      return int_list({screen::color_display() ? 1 : 0, 3, screen::rows(), screen::cols(), 0, 0,
                       16, 1});
    case 25: {
      // Pending text must reach the screen first, or the position returned would lag behind what
      // was printed.
      console_flush();
      int r, c;
      screen::get_position(r, c);
      return int_list({r, c});
    }
    default:
      run_fatal("machine_proc/func(%d,...) not supported", code);
  }
  screen::flush();
  return 1;
}
