// Text screen model over linear memory; the screen view mirrors it to the host terminal.
#include "platform/text_screen.h"

#include <chrono>
#include <cstring>

#include "core/linear_memory.h"
#include "platform/graphics_text.h"
#include "platform/screen_view.h"
#include "platform/terminal.h"
#include "platform/video.h"

namespace screen {

namespace {

// Text goes to the graphics page while a graphics mode is in effect, except while the
// trace display (the second screen) shows on the terminal.
bool second_screen = false;
bool on_graphics_page() { return video::graphics() && !second_screen; }

bool ready = false;
VideoState v;
std::vector<uint8_t> host_cells;   // used only before linear memory exists
uint8_t* filled = nullptr;         // the cell memory last set to blanks at start-up
std::chrono::steady_clock::time_point last_paint;

uint8_t attr() { return uint8_t((v.background << 4) | v.text_color); }

uint8_t* mem() {
  uint8_t* m = lm::base ? at<uint8_t>(kTextMemory) : host_cells.data();
  if (m != filled) {
    // A fresh screen is blank in the terminal's default colours.
    for (int i = 0; i < v.rows * v.cols; i++) m[2 * i] = ' ', m[2 * i + 1] = 7;
    filled = m;
  }
  return m;
}

uint8_t* cell(int row, int col) { return mem() + 2 * size_t((row - 1) * v.cols + (col - 1)); }

void blank_rows(int top, int bottom) {
  uint8_t a = attr();
  for (int r = top; r <= bottom; r++) {
    uint8_t* p = cell(r, 1);
    for (int c = 0; c < v.cols; c++) p[2 * c] = ' ', p[2 * c + 1] = a;
  }
}

// Moves rows top..bottom by n (up when positive), blanking the rows that come in.
void move_rows(int top, int bottom, int n) {
  int height = bottom - top + 1;
  int k = n < 0 ? -n : n;
  if (k >= height) {
    blank_rows(top, bottom);
    return;
  }
  size_t row_bytes = size_t(v.cols) * 2;
  if (n > 0) {
    std::memmove(cell(top, 1), cell(top + k, 1), size_t(height - k) * row_bytes);
    blank_rows(bottom - k + 1, bottom);
  } else {
    std::memmove(cell(top + k, 1), cell(top, 1), size_t(height - k) * row_bytes);
    blank_rows(top, top + k - 1);
  }
}

void paint() {
  view::sync(mem(), v.cursor_row, v.cursor_col);
  last_paint = std::chrono::steady_clock::now();
}

// Moves to the next line, scrolling the screen up when the bottom line is passed.
void next_line() {
  v.cursor_col = 1;
  if (v.cursor_row < v.rows) {
    v.cursor_row++;
    return;
  }
  // What is on the screen reaches the terminal before it scrolls.
  view::sync(mem(), v.cursor_row, v.cursor_col);
  move_rows(1, v.rows, 1);
  view::scrolled(1, v.rows, 1);
}

}  // namespace

void init() {
  if (ready) return;
  ready = true;
  int r, c;
  term::screen_size(r, c);
  // The cells must fit the text memory: a very large terminal shows a part of it.
  if (c > 255) c = 255;
  const int max_cells = int(kTextMemoryEnd - kTextMemory) / 2;
  if (r * c > max_cells) r = max_cells / c;
  v.rows = r;
  v.cols = c;
  host_cells.assign(size_t(r * c * 2), 0);
  int row = 1, col = 1;
  if (term::screen_fd() >= 0) {
    if (!term::query_cursor(row, col)) row = r;   // no answer: assume the usual bottom line
    if (row > r) row = r;
    if (col > c) col = c;
  }
  v.cursor_row = row;
  v.cursor_col = col;
  view::attach(mem(), v.rows, v.cols);
}

const VideoState& video() { init(); return v; }

void note_mode(int mode, bool monochrome) {
  init();
  v.mode = mode;
  v.monochrome = monochrome;
}
// In a graphics mode text goes to the graphics page, in the mode's own rows and columns.
int rows() {
  if (on_graphics_page()) return gtext::rows();
  init();
  return v.rows;
}
int cols() {
  if (on_graphics_page()) return gtext::cols();
  init();
  return v.cols;
}
bool color_display() { return !v.monochrome; }
uint8_t* cells() { init(); return mem(); }

void out_text(const char* s, size_t n) {
  if (on_graphics_page()) return gtext::out_text(s, n, v.wrap);
  init();
  for (size_t i = 0; i < n; i++) {
    uint8_t ch = uint8_t(s[i]);
    if (ch == '\n') {
      next_line();
    } else if (ch == '\r') {
      v.cursor_col = 1;
    } else if (v.cursor_col > v.cols) {
      // Only reached with line wrap off: the character is dropped.
    } else {
      uint8_t* p = cell(v.cursor_row, v.cursor_col);
      p[0] = ch;
      p[1] = attr();
      // With line wrap on the screen moves on to the next line at once.
      if (++v.cursor_col > v.cols && v.wrap) next_line();
    }
  }
}

void set_position(int row, int col) {
  if (on_graphics_page()) return gtext::set_position(row, col);
  init();
  v.cursor_row = row < 1 ? 1 : row > v.rows ? v.rows : row;
  v.cursor_col = col < 1 ? 1 : col > v.cols ? v.cols : col;
}

void get_position(int& row, int& col) {
  if (on_graphics_page()) return gtext::get_position(row, col);
  init();
  row = v.cursor_row;
  col = v.cursor_col;
}

void clear() {
  if (on_graphics_page()) return gtext::clear();
  init();
  blank_rows(1, v.rows);
  v.cursor_row = v.cursor_col = 1;
  view::cleared(attr());
}

void set_wrap(bool on) { v.wrap = on; }
bool wrap() { return v.wrap; }

void set_text_color(int c) {
  if (!second_screen) gtext::set_text_color(c);
  v.text_color = c & 15;
}
int text_color() { return v.text_color; }

void set_background_color(int c) { v.background = c & 15; }
int background_color() { return v.background; }

void set_cursor_shape(int shape) {
  init();
  v.cursor_shape = shape;
  term::set_cursor_shape(shape);
}

void scroll(int amount, int top, int bottom) {
  if (on_graphics_page()) return gtext::scroll(amount, top, bottom);
  init();
  if (top < 1) top = 1;
  if (bottom > v.rows) bottom = v.rows;
  if (top > bottom || amount == 0) return;
  int height = bottom - top + 1;
  int k = amount < 0 ? -amount : amount;
  if (k > height) k = height;
  view::sync(mem(), v.cursor_row, v.cursor_col);
  move_rows(top, bottom, amount > 0 ? k : -k);
  if (k == height) return;   // cleared: the blank rows are painted like any change
  view::scrolled(top, bottom, amount > 0 ? k : -k);
}

void save(Image& image) {
  init();
  image.state = v;
  image.cells.assign(mem(), mem() + size_t(v.rows * v.cols * 2));
}

void load(const Image& image) {
  init();
  int shape = v.cursor_shape;
  v = image.state;
  if (image.cells.size() == size_t(v.rows * v.cols * 2))
    std::memcpy(mem(), image.cells.data(), image.cells.size());
  if (v.cursor_shape != shape) term::set_cursor_shape(v.cursor_shape);
}

void use_second_screen(bool on) {
  init();
  second_screen = on;
  view::switch_screen(on);
}

void take_cursor_from_terminal() {
  init();
  int row, col;
  if (term::screen_fd() < 0 || !term::query_cursor(row, col)) return;
  v.cursor_row = row < 1 ? 1 : row > v.rows ? v.rows : row;
  v.cursor_col = col < 1 ? 1 : col > v.cols ? v.cols : col;
  view::attach(mem(), v.rows, v.cols);
}

void touched() {
  if (!ready) return;
  if (std::chrono::steady_clock::now() - last_paint > std::chrono::milliseconds(16)) {
    paint();
    term::flush();
  }
}

void flush() {
  init();
  paint();
  term::flush();
}

void write_cell(int row, int col, uint8_t ch, uint8_t attr) {
  init();
  if (row < 1 || row > v.rows || col < 1 || col > v.cols) return;
  uint8_t* p = cell(row, col);
  p[0] = ch;
  p[1] = attr;
}

void read_cell(int row, int col, uint8_t& ch, uint8_t& attr) {
  init();
  if (row < 1 || row > v.rows || col < 1 || col > v.cols) {
    ch = ' ';
    attr = screen::attr();
    return;
  }
  const uint8_t* p = cell(row, col);
  ch = p[0];
  attr = p[1];
}

}  // namespace screen
