// Bitmap fonts of the graphics screen: 8 pixels wide, 8, 14 or 16 rows high, 256 glyphs in
// code page 866 order. Each glyph is one byte per row, bit 7 the leftmost pixel.
#pragma once
#include <cstdint>

namespace font {

extern const uint8_t kGlyphs8x8[256 * 8];
extern const uint8_t kGlyphs8x14[256 * 14];
extern const uint8_t kGlyphs8x16[256 * 16];

// The rows of glyph `ch` in the font of the given height (8, 14 or 16; others use 16).
inline const uint8_t* glyph(int height, uint8_t ch) {
  switch (height) {
    case 8: return kGlyphs8x8 + ch * 8;
    case 14: return kGlyphs8x14 + ch * 14;
    default: return kGlyphs8x16 + ch * 16;
  }
}

}  // namespace font
