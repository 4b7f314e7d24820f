// The emulated display adapter: its video modes, the pages of the graphics modes (one byte per
// pixel in linear memory; mode 19's single page is the buffer at #A0000), the active and the
// visible page, and the 256-entry palette with 6-bit components. Text modes keep their
// characters in the text screen (platform/text_screen.h); this module only knows their
// numbers and shapes.
//
// The window thread reads the visible page and the palette while the interpreter draws; it
// holds lock() while it does, and every change of mode or palette takes it too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace video {

struct Mode {
  int number;
  int width, height;   // pixels; 0 for text modes
  int colors;          // 2, 4, 16 or 256
  int bits;            // bits per pixel in the adapter's memory
  int pages;
  int cols, rows;      // text columns and rows
  int char_height;     // rows of the font used for text (8, 14 or 16)
};

// The mode with that number, or nullptr when there is none.
const Mode* find_mode(int number);
inline bool is_graphics(const Mode& m) { return m.width > 80 && m.height > 80; }

constexpr uint32_t kMode19Buffer = 0xA0000;

// One page of a graphics mode: `width` bytes a row, one pixel a byte; pixel values are
// taken modulo the number of colours (`mask` = colours - 1).
struct Surface {
  uint8_t* px = nullptr;
  int width = 0, height = 0;
  uint8_t mask = 0;
  uint8_t* row(int y) const { return px + size_t(y) * size_t(width); }
  bool valid() const { return px != nullptr; }
};

const Mode& mode();       // the mode in effect (3 at start-up)
bool graphics();          // the mode in effect is a graphics mode
// True once the program has used a graphics mode.
bool graphics_used();

// Sets a mode: 0 done, 1 when there is no such mode or no memory for its pages (nothing
// changes then). Every mode starts with cleared pages, page 0 active and visible, and the
// mode's default palette.
int set_mode(int number);

int pages();
int active_page();
int visible_page();
// Page numbers outside the mode's pages are ignored.
void set_active_page(int p);
void set_visible_page(int p);
Surface active();         // invalid in text modes
Surface visible();
Surface page(int p);

// Palette entries 0x00BBGGRR with 6-bit components.
uint32_t palette(int i);
void set_palette(int i, uint32_t bgr);
void set_palette_range(int first, const uint32_t* bgr, int n);
// The sixteen standard colours (text attributes and the 16-colour modes).
extern const uint32_t kStandard16[16];
// 8-bit red, green and blue of a palette value.
inline void to_rgb8(uint32_t bgr, uint8_t* out) {
  for (int i = 0; i < 3; i++) {
    uint32_t c = (bgr >> (8 * i)) & 0x3F;
    out[i] = uint8_t((c << 2) | (c >> 4));
  }
}

std::mutex& lock();

// Called when the program leaves a graphics mode for a text mode and at exit (observers:
// the window and the screenshot).
extern void (*leaving_graphics_hook)();
// Called after every mode change.
extern void (*mode_changed_hook)();

}  // namespace video
