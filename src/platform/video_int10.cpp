// INT 10h, the video BIOS, on the emulated text screen.
#include <algorithm>

#include "core/linear_memory.h"
#include "platform/bios_data.h"
#include "platform/real_mode.h"
#include "platform/text_screen.h"

namespace {

bool text_mode(int mode) { return mode <= 3 || mode == 7; }

void set_mode(RealRegs& r) {
  int mode = r.al() & 0x7F;
  bool keep = (r.al() & 0x80) != 0;   // bit 7: leave the screen's contents
  if (text_mode(mode)) {
    if (!text_mode(bios::video_mode()) && real_mode_hooks::graphics_mode)
      real_mode_hooks::graphics_mode(mode);
    if (!keep) screen::clear();
    bios::note_video_mode(mode);
  } else if (real_mode_hooks::graphics_mode && real_mode_hooks::graphics_mode(mode) == 0) {
    bios::note_video_mode(mode);
  }
}

// Scrolls the window rows top..bottom, columns left..right (1-based) by n lines, up when
// n > 0; n = 0 blanks the window. Lines that come in are blanks of attribute `attr`.
void scroll_window(int n, bool up, int top, int left, int bottom, int right, uint8_t attr) {
  top = std::max(top, 1), left = std::max(left, 1);
  bottom = std::min(bottom, screen::rows()), right = std::min(right, screen::cols());
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (n == 0 || n > height) n = height;
  for (int i = 0; i < height; i++) {
    int row = up ? top + i : bottom - i;
    int from = up ? row + n : row - n;
    for (int c = left; c <= right; c++) {
      uint8_t ch = ' ', a = attr;
      if (from >= top && from <= bottom) screen::read_cell(from, c, ch, a);
      screen::write_cell(row, c, ch, a);
    }
  }
}

// Writes `count` cells from (row, col) on, continuing on the next rows; the cursor stays.
void write_cells(int row, int col, uint8_t ch, int attr, int count) {
  for (int i = 0; i < count && row <= screen::rows(); i++) {
    uint8_t old_ch, old_attr;
    screen::read_cell(row, col, old_ch, old_attr);
    screen::write_cell(row, col, ch, attr < 0 ? old_attr : uint8_t(attr));
    if (++col > screen::cols()) col = 1, row++;
  }
}

// The teletype: control characters move the cursor, others are written at it.
void teletype(uint8_t ch) {
  int row, col;
  screen::get_position(row, col);
  switch (ch) {
    case 7: return;
    case 8:
      if (col > 1) screen::set_position(row, col - 1);
      return;
    default: {
      char c = char(ch);
      screen::out_text(&c, 1);
    }
  }
}

// Function 13h: AL bit 0 moves the cursor to the end, bit 1: the text holds character and
// attribute pairs. BL attribute, CX length, DH/DL position, ES:BP text.
void write_string(RealRegs& r) {
  bool pairs = (r.al() & 2) != 0, move = (r.al() & 1) != 0;
  int row = RealRegs::hi(r.edx) + 1, col = RealRegs::lo(r.edx) + 1;
  uint32_t text = real_address(r.es, uint16_t(r.ebp));
  uint32_t step = pairs ? 2 : 1;
  for (uint32_t i = 0; i < r.cx(); i++) {
    uint32_t a = text + i * step;
    if (a + step > lm::kConventionalEnd) break;
    uint8_t ch = *at<uint8_t>(a);
    uint8_t attr = pairs ? *at<uint8_t>(a + 1) : RealRegs::lo(r.ebx);
    if (ch == '\r') col = 1;
    else if (ch == '\n') row++;
    else if (ch == 8) col = std::max(col - 1, 1);
    else if (ch != 7) {
      screen::write_cell(row, col, ch, attr);
      if (++col > screen::cols()) col = 1, row++;
    }
    if (row > screen::rows()) {
      scroll_window(1, true, 1, 1, screen::rows(), screen::cols(), 0x07);
      row = screen::rows();
    }
  }
  if (move) screen::set_position(row, col);
}

}  // namespace

void video_int10(RealRegs& r) {
  bios::init();
  int row, col;
  switch (r.ah()) {
    case 0x00:
      set_mode(r);
      break;
    case 0x01:
      screen::set_cursor_shape(r.cx());
      bios::note_cursor_shape(r.cx());
      break;
    case 0x02:
      screen::set_position(RealRegs::hi(r.edx) + 1, RealRegs::lo(r.edx) + 1);
      break;
    case 0x03: {
      screen::get_position(row, col);
      r.set_word(r.edx, uint16_t((row - 1) << 8 | (col - 1)));
      uint16_t shape;
      std::memcpy(&shape, at(bios::kCursorShape), 2);
      r.set_word(r.ecx, shape);
      r.set_word(r.eax, 0);
      break;
    }
    case 0x06:
    case 0x07:
      scroll_window(r.al(), r.ah() == 6, RealRegs::hi(r.ecx) + 1, RealRegs::lo(r.ecx) + 1,
                    RealRegs::hi(r.edx) + 1, RealRegs::lo(r.edx) + 1, RealRegs::hi(r.ebx));
      break;
    case 0x08: {
      screen::get_position(row, col);
      uint8_t ch, attr;
      screen::read_cell(row, col, ch, attr);
      r.set_word(r.eax, uint16_t(attr << 8 | ch));
      break;
    }
    case 0x09:
    case 0x0A:
      screen::get_position(row, col);
      write_cells(row, col, r.al(), r.ah() == 9 ? RealRegs::lo(r.ebx) : -1, r.cx());
      break;
    case 0x0E:
      teletype(r.al());
      break;
    case 0x0F:
      r.set_word(r.eax, uint16_t(screen::cols() << 8 | bios::video_mode()));
      RealRegs::set_hi(r.ebx, 0);
      break;
    case 0x13:
      write_string(r);
      break;
    default:
      r.fail(1);
  }
  screen::flush();
}
