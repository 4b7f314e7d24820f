// Text screen model over linear memory, mirrored to the host terminal.
#include "platform/text_screen.h"

#include "core/linear_memory.h"
#include "platform/terminal.h"

namespace screen {

namespace {

bool ready = false;
int n_rows = 25, n_cols = 80;
int cur_row = 1, cur_col = 1;
bool wrap_on = true;
int fg = 7, bg = 0;
bool bg_set = false;   // the program chose a background: clearing paints it

uint8_t* cell(int row, int col) {
  if (!lm::base) return nullptr;
  uint32_t off = kTextMemory + 2u * uint32_t((row - 1) * n_cols + (col - 1));
  return off + 2 <= kTextMemoryEnd ? at<uint8_t>(off) : nullptr;
}

void put_cell(int row, int col, uint8_t ch) {
  if (uint8_t* p = cell(row, col)) {
    p[0] = ch;
    p[1] = uint8_t((bg << 4) | fg);
  }
}

void blank_row(int row) {
  for (int c = 1; c <= n_cols; c++) put_cell(row, c, ' ');
}

// Moves to the next line, scrolling the memory image when the bottom line is passed.
void next_line() {
  cur_col = 1;
  if (cur_row < n_rows) {
    cur_row++;
    return;
  }
  if (lm::base) {
    for (int r = 1; r < n_rows; r++)
      for (int c = 1; c <= n_cols; c++) {
        uint8_t* d = cell(r, c);
        uint8_t* s = cell(r + 1, c);
        if (d && s) d[0] = s[0], d[1] = s[1];
      }
  }
  blank_row(n_rows);
}

}  // namespace

void init() {
  if (ready) return;
  ready = true;
  term::screen_size(n_rows, n_cols);
}

int rows() { init(); return n_rows; }
int cols() { init(); return n_cols; }
bool color_display() { return true; }

void out_text(const char* s, size_t n) {
  init();
  size_t run = 0;   // start of the bytes not yet handed to the terminal
  for (size_t i = 0; i < n; i++) {
    uint8_t ch = uint8_t(s[i]);
    if (ch == '\n') {
      term::write(s + run, i + 1 - run);
      run = i + 1;
      next_line();
    } else if (ch == '\r') {
      cur_col = 1;
    } else if (cur_col > n_cols) {
      // Only reached with line wrap off: the character is dropped.
      term::write(s + run, i - run);
      run = i + 1;
    } else {
      put_cell(cur_row, cur_col, ch);
      if (++cur_col > n_cols && wrap_on) {
        // The screen moves on to the next line at once; say so explicitly so that the
        // terminal does not wait for one more character.
        term::write(s + run, i + 1 - run);
        term::write("\n", 1);
        run = i + 1;
        next_line();
      }
    }
  }
  term::write(s + run, n - run);
}

void set_position(int row, int col) {
  init();
  cur_row = row < 1 ? 1 : row > n_rows ? n_rows : row;
  cur_col = col < 1 ? 1 : col > n_cols ? n_cols : col;
  term::move_cursor(cur_row, cur_col);
}

void get_position(int& row, int& col) {
  init();
  row = cur_row;
  col = cur_col;
}

void clear() {
  init();
  for (int r = 1; r <= n_rows; r++) blank_row(r);
  cur_row = cur_col = 1;
  if (bg_set) term::set_background(bg);
  term::clear();
}

void set_wrap(bool on) { wrap_on = on; }
bool wrap() { return wrap_on; }

void set_text_color(int c) {
  fg = c & 15;
  term::set_color(fg);
}
int text_color() { return fg; }

void set_background_color(int c) {
  bg = c & 15;
  bg_set = true;
  term::set_background(bg);
}

void set_cursor_shape(int shape) { term::show_cursor((shape & 0x2000) == 0); }

void scroll(int amount, int top, int bottom) {
  init();
  if (top < 1) top = 1;
  if (bottom > n_rows) bottom = n_rows;
  if (top > bottom || amount == 0) return;
  int height = bottom - top + 1;
  int n = amount < 0 ? -amount : amount;
  if (n > height) n = height;
  if (lm::base) {
    if (amount > 0) {
      for (int r = top; r + n <= bottom; r++)
        for (int c = 1; c <= n_cols; c++) {
          uint8_t* d = cell(r, c);
          uint8_t* s = cell(r + n, c);
          if (d && s) d[0] = s[0], d[1] = s[1];
        }
      for (int r = bottom - n + 1; r <= bottom; r++) blank_row(r);
    } else {
      for (int r = bottom; r - n >= top; r--)
        for (int c = 1; c <= n_cols; c++) {
          uint8_t* d = cell(r, c);
          uint8_t* s = cell(r - n, c);
          if (d && s) d[0] = s[0], d[1] = s[1];
        }
      for (int r = top; r < top + n; r++) blank_row(r);
    }
  }
  term::scroll_region(top, bottom, amount > 0 ? n : -n);
  term::move_cursor(cur_row, cur_col);
}

void flush() { term::flush(); }

void write_cell(int row, int col, uint8_t ch, uint8_t attr) {
  init();
  if (row < 1 || row > n_rows || col < 1 || col > n_cols) return;
  uint8_t* p = cell(row, col);
  if (p) p[0] = ch, p[1] = attr;
  term::move_cursor(row, col);
  term::set_color(attr & 15);
  term::set_background((attr >> 4) & 7);
  term::write(reinterpret_cast<const char*>(&ch), 1);
  term::set_color(fg);
  term::set_background(bg);
  term::move_cursor(cur_row, cur_col);
}

void read_cell(int row, int col, uint8_t& ch, uint8_t& attr) {
  init();
  uint8_t* p = row >= 1 && row <= n_rows && col >= 1 && col <= n_cols ? cell(row, col) : nullptr;
  ch = p ? p[0] : ' ';
  attr = p ? p[1] : uint8_t((bg << 4) | fg);
}

}  // namespace screen
