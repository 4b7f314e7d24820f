// Screen pictures.
#include "platform/screen_image.h"

#include <cstdlib>

#include "core/linear_memory.h"
#include "platform/bitmap_font.h"
#include "platform/text_screen.h"

namespace screen_image {

namespace {

// A width of 0 means that no graphics screen has been kept yet.
Image last_graphics;

}  // namespace

Image of_page(const video::Surface& s) {
  Image img;
  if (!s.valid()) return img;
  img.width = s.width;
  img.height = s.height;
  img.rgb.resize(size_t(s.width) * size_t(s.height) * 3);
  uint8_t lut[256][3];
  {
    // Only tried: at an exit from a signal handler this thread may hold the lock already.
    std::unique_lock<std::mutex> hold(video::lock(), std::try_to_lock);
    // The palette is converted once into a table, so the pixel loop below runs without the lock.
    for (int i = 0; i < 256; i++) video::to_rgb8(video::palette(i), lut[i]);
  }
  uint8_t* out = img.rgb.data();
  for (int y = 0; y < s.height; y++) {
    const uint8_t* row = s.row(y);
    for (int x = 0; x < s.width; x++, out += 3) {
      const uint8_t* c = lut[row[x]];
      out[0] = c[0], out[1] = c[1], out[2] = c[2];
    }
  }
  return img;
}

Image of_text_screen(int rows, int cols) {
  Image img;
  img.width = cols * 8;
  img.height = rows * 16;
  img.rgb.assign(size_t(img.width) * size_t(img.height) * 3, 0);
  // Without the emulated memory the picture keeps its full size, all black.
  if (!lm::base) return img;
  uint8_t lut[16][3];
  for (int i = 0; i < 16; i++) video::to_rgb8(video::kStandard16[i], lut[i]);
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) {
      // Two bytes a cell: with 80 columns, row 1, column 0 is cell 80, at byte 160.
      uint32_t off = screen::kTextMemory + 2u * uint32_t(r * cols + c);
      // Cells past the end of text memory stay black.
      if (off + 2 > screen::kTextMemoryEnd) return img;
      uint8_t ch = *at<uint8_t>(off), attr = *at<uint8_t>(off + 1);
      const uint8_t* fg = lut[attr & 15];
      // All four high bits choose the background, so 0x9E is colour 14 on colour 9 and bit 7 does
      // not mean blinking.
      const uint8_t* bg = lut[(attr >> 4) & 15];
      const uint8_t* bits = font::glyph(16, ch);
      for (int y = 0; y < 16; y++) {
        // With 80 columns the image is 640 wide, so the cell at row 1, column 2 starts at (16 *
        // 640 + 16) * 3 = 30768.
        uint8_t* out = img.rgb.data() + (size_t(r * 16 + y) * size_t(img.width) + size_t(c) * 8) * 3;
        for (int x = 0; x < 8; x++, out += 3) {
          // The high bit of a glyph row is its leftmost pixel.
          const uint8_t* p = (bits[y] & (0x80 >> x)) ? fg : bg;
          out[0] = p[0], out[1] = p[1], out[2] = p[2];
        }
      }
    }
  return img;
}

void keep_graphics_screen() {
  // Does nothing outside a graphics mode, so call it before the mode changes; a page kept earlier
  // then stays.
  if (video::graphics()) last_graphics = of_page(video::visible());
}

Image current() {
  if (video::graphics()) return of_page(video::visible());
  // The width test covers a program that used graphics but had no page kept: it falls through to
  // the text screen.
  if (video::graphics_used() && last_graphics.width) return last_graphics;
  return of_text_screen(screen::rows(), screen::cols());
}

const char* requested() {
  const char* path = std::getenv("TSLSCREENSHOT");
  // A variable that is set but empty counts as not set.
  return path && *path ? path : nullptr;
}

}  // namespace screen_image
