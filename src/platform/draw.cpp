// Lines, rectangles, polygons, ellipses and glyphs on a graphics page.
#include "platform/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace draw {

using video::Surface;

void pixel(const Surface& s, int64_t x, int64_t y, int color) {
  if (x >= 0 && y >= 0 && x < s.width && y < s.height) s.row(int(y))[x] = uint8_t(color) & s.mask;
}

int get_pixel(const Surface& s, int64_t x, int64_t y) {
  if (x >= 0 && y >= 0 && x < s.width && y < s.height) return s.row(int(y))[x];
  return 0;
}

void hline(const Surface& s, int64_t x1, int64_t x2, int64_t y, int color) {
  if (y < 0 || y >= s.height) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max<int64_t>(x1, 0);
  x2 = std::min<int64_t>(x2, s.width - 1);
  if (x1 > x2) return;
  std::memset(s.row(int(y)) + x1, uint8_t(color) & s.mask, size_t(x2 - x1 + 1));
}

namespace {

void vline(const Surface& s, int64_t x, int64_t y1, int64_t y2, int color) {
  if (x < 0 || x >= s.width) return;
  if (y1 > y2) std::swap(y1, y2);
  y1 = std::max<int64_t>(y1, 0);
  y2 = std::min<int64_t>(y2, s.height - 1);
  uint8_t c = uint8_t(color) & s.mask;
  for (int64_t y = y1; y <= y2; y++) s.row(int(y))[x] = c;
}

// True when the segment cannot touch the page (both ends beyond one edge).
bool outside(const Surface& s, Point a, Point b) {
  return (a.x < 0 && b.x < 0) || (a.y < 0 && b.y < 0) || (a.x >= s.width && b.x >= s.width) ||
         (a.y >= s.height && b.y >= s.height);
}

}  // namespace

void line(const Surface& s, Point a, Point b, int color) {
  if (a.y == b.y) return hline(s, a.x, b.x, a.y, color);
  if (a.x == b.x) return vline(s, a.x, a.y, b.y, color);
  if (outside(s, a, b)) return;
  // Step i along the major axis puts the minor coordinate at the nearest pixel of the
  // exact line: minor = round(i * dminor / dmajor). Only the steps whose major coordinate
  // lies on the page are visited, so a line of any length costs at most one page width.
  bool xmajor = std::llabs(int64_t(b.x) - a.x) >= std::llabs(int64_t(b.y) - a.y);
  int64_t a0 = xmajor ? a.x : a.y, a1 = xmajor ? b.x : b.y;   // major axis
  int64_t m0 = xmajor ? a.y : a.x, m1 = xmajor ? b.y : b.x;   // minor axis
  int64_t dmaj = std::llabs(a1 - a0), dmin = std::llabs(m1 - m0);
  int smaj = a1 > a0 ? 1 : -1, smin = m1 > m0 ? 1 : -1;
  int64_t limit = xmajor ? s.width : s.height;
  // Steps with 0 <= a0 + smaj * i < limit.
  int64_t lo = smaj > 0 ? -a0 : a0 - (limit - 1), hi = smaj > 0 ? limit - 1 - a0 : a0;
  lo = std::max<int64_t>(lo, 0);
  hi = std::min<int64_t>(hi, dmaj);
  uint8_t c = uint8_t(color) & s.mask;
  for (int64_t i = lo; i <= hi; i++) {
    int64_t major = a0 + smaj * i;
    int64_t minor = m0 + smin * int64_t((__int128(2) * i * dmin + dmaj) / (__int128(2) * dmaj));
    int64_t x = xmajor ? major : minor, y = xmajor ? minor : major;
    if (x >= 0 && y >= 0 && x < s.width && y < s.height) s.row(int(y))[x] = c;
  }
}

void rectangle(const Surface& s, Point a, Point b, int color, bool fill) {
  int64_t x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
  int64_t y1 = std::min(a.y, b.y), y2 = std::max(a.y, b.y);
  if (fill) {
    for (int64_t y = std::max<int64_t>(y1, 0); y <= std::min<int64_t>(y2, s.height - 1); y++)
      hline(s, x1, x2, y, color);
    return;
  }
  hline(s, x1, x2, y1, color);
  hline(s, x1, x2, y2, color);
  vline(s, x1, y1, y2, color);
  vline(s, x2, y1, y2, color);
}

void polygon(const Surface& s, const Point* pts, int n, int color, bool fill) {
  if (n <= 0) return;
  if (fill && n >= 3) {
    int64_t ymin = pts[0].y, ymax = pts[0].y;
    for (int i = 1; i < n; i++) ymin = std::min<int64_t>(ymin, pts[i].y), ymax = std::max<int64_t>(ymax, pts[i].y);
    ymin = std::max<int64_t>(ymin, 0);
    ymax = std::min<int64_t>(ymax, s.height - 1);
    std::vector<double> xs;
    for (int64_t y = ymin; y <= ymax; y++) {
      // Crossings of the row's centre line with the edges (each edge half-open in y).
      double cy = double(y) + 0.5;
      xs.clear();
      for (int i = 0; i < n; i++) {
        Point p = pts[i], q = pts[(i + 1) % n];
        if (p.y == q.y) continue;
        double y0 = p.y, y1 = q.y;
        if ((cy >= y0 && cy < y1) || (cy >= y1 && cy < y0))
          xs.push_back(p.x + (cy - y0) * (double(q.x) - p.x) / (y1 - y0));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        double l = std::ceil(xs[k] - 0.5), r = std::floor(xs[k + 1] - 0.5);
        if (l <= r) hline(s, int64_t(std::max(l, -1.0)), int64_t(std::min(r, double(s.width))), y, color);
      }
    }
  }
  for (int i = 0; i + 1 < n; i++) line(s, pts[i], pts[i + 1], color);
  if (n > 2) line(s, pts[n - 1], pts[0], color);
}

namespace {

// Half-width of the ellipse (centre cx, half-axes ra and rb) on the row dy from its centre;
// negative when the row misses it.
double half_width(double ra, double rb, double dy) {
  if (rb <= 0) return dy == 0 ? ra : -1;
  double t = dy / rb;
  if (t < -1 || t > 1) return -1;
  return ra * std::sqrt(1 - t * t);
}

}  // namespace

void ellipse(const Surface& s, Point a, Point b, int color, bool fill) {
  double x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
  double y1 = std::min(a.y, b.y), y2 = std::max(a.y, b.y);
  double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, ra = (x2 - x1) / 2, rb = (y2 - y1) / 2;
  int64_t top = std::max<int64_t>(int64_t(y1), 0), bottom = std::min<int64_t>(int64_t(y2), s.height - 1);
  auto left = [&](double w) { return int64_t(std::floor(cx - w + 0.5)); };
  auto right = [&](double w) { return int64_t(std::ceil(cx + w - 0.5)); };
  for (int64_t y = top; y <= bottom; y++) {
    double dy = double(y) - cy;
    double w = half_width(ra, rb, dy);
    if (w < 0) continue;
    int64_t l = left(w), r = right(w);
    if (l > r) std::swap(l, r);
    if (fill) {
      hline(s, l, r, y, color);
      continue;
    }
    // The outline: from this row's ends inward to where the next row further from the
    // centre ends, so the curve stays connected where it runs steep.
    double wo = half_width(ra, rb, dy + (dy >= 0 ? 1 : -1));
    if (wo < 0) {
      hline(s, l, r, y, color);
      continue;
    }
    int64_t lo = left(wo), ro = right(wo);
    if (lo > ro) std::swap(lo, ro);   // a tip between two pixel columns
    hline(s, l, std::max(l, lo - 1), y, color);
    hline(s, std::min(r, ro + 1), r, y, color);
  }
}

void glyph(const Surface& s, int64_t x, int64_t y, const uint8_t* bits, int rows, int fg, int bg) {
  uint8_t f = uint8_t(fg) & s.mask, g = uint8_t(bg) & s.mask;
  for (int r = 0; r < rows; r++) {
    int64_t py = y + r;
    if (py < 0 || py >= s.height) continue;
    uint8_t* row = s.row(int(py));
    for (int c = 0; c < 8; c++) {
      int64_t px = x + c;
      if (px >= 0 && px < s.width) row[px] = (bits[r] & (0x80 >> c)) ? f : g;
    }
  }
}

}  // namespace draw
