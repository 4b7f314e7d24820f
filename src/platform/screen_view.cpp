// The terminal's copy of the screen and the cell-by-cell repaint.
#include "platform/screen_view.h"

#include <cstring>
#include <vector>

#include "platform/terminal.h"

namespace view {

namespace {

struct Shown {
  std::vector<uint8_t> cells;   // what the terminal shows, as character/attribute pairs
  std::vector<bool> known;      // per row: false when the row must be repainted whole
};

bool attached = false;
int n_rows = 0, n_cols = 0;
int term_rows = 0, term_cols = 0;   // the terminal may be smaller or larger than the screen
Shown main_screen, alt_screen;
Shown* shown = &main_screen;
bool on_alt = false;
int at_row = -1, at_col = -1;       // the terminal's cursor (0-based), -1 when not known

void blank(Shown& s, uint8_t attr, bool known) {
  for (size_t i = 0; i < s.cells.size(); i += 2) {
    s.cells[i] = ' ';
    s.cells[i + 1] = attr;
  }
  s.known.assign(size_t(n_rows), known);
}

void take_signals() {
  if (term::take_resized()) {
    term::screen_size(term_rows, term_cols);
    // The terminal may have moved or cut what it showed: paint everything afresh.
    term::set_attribute(7);
    term::clear_all();
    blank(*shown, 7, true);
    at_row = at_col = -1;
  }
  if (term::take_resumed()) invalidate();
}

}  // namespace

void attach(const uint8_t* cells, int rows, int cols) {
  n_rows = rows;
  n_cols = cols;
  term::screen_size(term_rows, term_cols);
  for (Shown* s : {&main_screen, &alt_screen}) {
    s->cells.assign(size_t(rows * cols * 2), 0);
    blank(*s, 7, true);
  }
  std::memcpy(main_screen.cells.data(), cells, main_screen.cells.size());
  attached = term::screen_fd() >= 0;
  if (attached) term::install_handlers();
}

void sync(const uint8_t* cells, int cursor_row, int cursor_col) {
  if (!attached) return;
  take_signals();
  const int rows = n_rows < term_rows ? n_rows : term_rows;
  const int cols = n_cols < term_cols ? n_cols : term_cols;
  const size_t row_bytes = size_t(n_cols) * 2;
  for (int r = 0; r < rows; r++) {
    const uint8_t* m = cells + size_t(r) * row_bytes;
    uint8_t* s = shown->cells.data() + size_t(r) * row_bytes;
    bool known = shown->known[size_t(r)];
    if (known && std::memcmp(m, s, row_bytes) == 0) continue;
    for (int c = 0; c < cols; c++) {
      if (known && m[2 * c] == s[2 * c] && m[2 * c + 1] == s[2 * c + 1]) continue;
      if (at_row != r || at_col != c) term::move_cursor(r + 1, c + 1);
      term::set_attribute(m[2 * c + 1]);
      term::write_cell(m[2 * c]);
      at_row = r;
      at_col = c + 1 < term_cols ? c + 1 : -1;   // the last column leaves the cursor there
    }
    std::memcpy(s, m, row_bytes);
    shown->known[size_t(r)] = true;
  }
  if (at_row != cursor_row - 1 || at_col != cursor_col - 1) {
    term::move_cursor(cursor_row, cursor_col);
    at_row = cursor_row - 1;
    at_col = cursor_col - 1;
  }
}

void cleared(uint8_t attr) {
  if (!attached) return;
  take_signals();
  term::set_attribute(attr);
  term::clear_all();
  // Terminals that do not paint cleared cells in the current background colour are covered
  // by repainting coloured blanks.
  blank(*shown, attr, attr == 7);
}

void scrolled(int top, int bottom, int n) {
  if (!attached || n == 0) return;
  if (bottom > n_rows) bottom = n_rows;
  const size_t row_bytes = size_t(n_cols) * 2;
  if (n_rows != term_rows || n_cols != term_cols) {
    // A terminal of another size cannot scroll our rows for us: repaint them.
    for (int r = top; r <= bottom; r++) shown->known[size_t(r - 1)] = false;
    return;
  }
  int k = n > 0 ? n : -n;
  if (top == 1 && bottom == n_rows && n > 0 && !on_alt) {
    // The whole screen up: new lines at the bottom push the top lines into the terminal's
    // own history, as a plain terminal program would.
    term::move_cursor(n_rows, 1);
    for (int i = 0; i < k; i++) term::write("\n", 1);
  } else {
    term::scroll_region(top, bottom, n);
  }
  at_row = at_col = -1;
  uint8_t* base = shown->cells.data();
  if (n > 0) {
    for (int r = top; r + k <= bottom; r++) {
      std::memcpy(base + size_t(r - 1) * row_bytes, base + size_t(r - 1 + k) * row_bytes, row_bytes);
      shown->known[size_t(r - 1)] = shown->known[size_t(r - 1 + k)];
    }
    for (int r = bottom - k + 1 < top ? top : bottom - k + 1; r <= bottom; r++)
      shown->known[size_t(r - 1)] = false;
  } else {
    for (int r = bottom; r - k >= top; r--) {
      std::memcpy(base + size_t(r - 1) * row_bytes, base + size_t(r - 1 - k) * row_bytes, row_bytes);
      shown->known[size_t(r - 1)] = shown->known[size_t(r - 1 - k)];
    }
    for (int r = top; r < top + k && r <= bottom; r++) shown->known[size_t(r - 1)] = false;
  }
}

void switch_screen(bool alternate) {
  if (!attached || alternate == on_alt) return;
  take_signals();
  term::use_alternate_screen(alternate);
  on_alt = alternate;
  shown = alternate ? &alt_screen : &main_screen;
  if (alternate) {
    term::set_attribute(7);
    term::clear_all();
    blank(alt_screen, 7, true);
  }
  at_row = at_col = -1;
}

void invalidate() { shown->known.assign(size_t(n_rows), false); at_row = at_col = -1; }

}  // namespace view
