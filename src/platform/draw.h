// Drawing on a graphics page. Everything is clipped to the page: coordinates anywhere in the
// 32-bit range are safe, and work is proportional to the visible part only.
#pragma once
#include <cstdint>

#include "platform/video.h"

namespace draw {

struct Point {
  int32_t x, y;
};

void pixel(const video::Surface& s, int64_t x, int64_t y, int color);
// The colour at (x, y); 0 outside the page.
int get_pixel(const video::Surface& s, int64_t x, int64_t y);
// Pixels x1..x2 (either order) of row y.
void hline(const video::Surface& s, int64_t x1, int64_t x2, int64_t y, int color);
// Both end points included.
void line(const video::Surface& s, Point a, Point b, int color);
// Corners (x1, y1) and (x2, y2) included; `fill` paints the inside too.
void rectangle(const video::Surface& s, Point a, Point b, int color, bool fill);
// Closed polygon through the points. Filled: the pixels whose centres lie inside (even-odd
// rule) and the border.
void polygon(const video::Surface& s, const Point* pts, int n, int color, bool fill);
// The ellipse inscribed in the box with corners a and b.
void ellipse(const video::Surface& s, Point a, Point b, int color, bool fill);
// An 8-pixel-wide glyph of `rows` rows at (x, y): set bits in `fg`, clear ones in `bg`.
void glyph(const video::Surface& s, int64_t x, int64_t y, const uint8_t* bits, int rows, int fg,
           int bg);

}  // namespace draw
