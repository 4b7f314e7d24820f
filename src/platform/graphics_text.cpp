// Text output in graphics modes.
#include "platform/graphics_text.h"

#include <algorithm>
#include <cstring>

#include "platform/bitmap_font.h"
#include "platform/draw.h"
#include "platform/video.h"

namespace gtext {

namespace {

// With wrapping off, cur_col can reach cols() + 1, meaning the line is full.
int cur_row = 1, cur_col = 1;
int fg = 7;

int char_h() { return video::mode().char_height; }

void put_char(uint8_t ch) {
  video::Surface s = video::active();
  if (!s.valid()) return;
  int h = char_h();
  // The 1-based cell becomes its top left pixel: row 2, column 3 with 16-row characters is x = 16,
  // y = 16.
  draw::glyph(s, int64_t(cur_col - 1) * 8, int64_t(cur_row - 1) * h, font::glyph(h, ch), h, fg, 0);
}

// Moves pixel rows of text lines top..bottom by n lines (up when n > 0); lines coming in are
// colour 0.
void shift_lines(int top, int bottom, int n) {
  video::Surface s = video::active();
  if (!s.valid() || top > bottom) return;
  int h = char_h();
  int y0 = (top - 1) * h, y1 = std::min(bottom * h, s.height);   // pixel rows [y0, y1)
  // Capping the shift at the region's height keeps the sizes below from going negative: 30 lines
  // of 16 in a 400-row region shift by 400, which moves nothing and clears it all.
  int height = y1 - y0, shift = std::min(std::abs(n) * h, height);
  size_t w = size_t(s.width);
  if (n > 0) {
    std::memmove(s.row(y0), s.row(y0 + shift), size_t(height - shift) * w);
    std::memset(s.row(y1 - shift), 0, size_t(shift) * w);
  } else if (n < 0) {
    std::memmove(s.row(y0 + shift), s.row(y0), size_t(height - shift) * w);
    std::memset(s.row(y0), 0, size_t(shift) * w);
  }
}

void next_line() {
  cur_col = 1;
  // On the bottom line the cursor stays put and the page moves instead.
  if (cur_row < rows()) cur_row++;
  else shift_lines(1, rows(), 1);
}

}  // namespace

void reset() { cur_row = cur_col = 1; }
int rows() { return video::mode().rows; }
int cols() { return video::mode().cols; }

void out_text(const char* s, size_t n, bool wrap) {
  for (size_t i = 0; i < n; i++) {
    uint8_t ch = uint8_t(s[i]);
    if (ch == '\n') {
      next_line();
    } else if (ch == '\r') {
      cur_col = 1;
    } else if (cur_col <= cols()) {
      put_char(ch);
      // Wrapping happens as soon as the last column is filled, so a character in the bottom right
      // cell scrolls the page at once. Without wrapping, further characters are skipped until a
      // "\n", a "\r" or a new position.
      if (++cur_col > cols() && wrap) next_line();
    }
  }
}

void set_position(int row, int col) {
  cur_row = std::clamp(row, 1, rows());
  cur_col = std::clamp(col, 1, cols());
}

void get_position(int& row, int& col) {
  row = cur_row;
  col = cur_col;
}

void clear() {
  video::Surface s = video::active();
  if (s.valid()) std::memset(s.px, 0, size_t(s.width) * size_t(s.height));
  reset();
}

void set_text_color(int c) { fg = c; }

void scroll(int amount, int top, int bottom) {
  // Clamping keeps the pixel rows that shift_lines derives from these lines on the page.
  top = std::max(top, 1);
  bottom = std::min(bottom, rows());
  if (top > bottom || amount == 0) return;
  shift_lines(top, bottom, amount);
}

}  // namespace gtext
