#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/mouse.h"

namespace {

// A small page in host memory, shown as rows of '.' and '#' for comparisons.
struct Page {
  int w, h;
  std::vector<uint8_t> px;
  Page(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * size_t(h_), 0) {}
  video::Surface surface() {
    video::Surface s;
    s.px = px.data();
    s.width = w;
    s.height = h;
    s.mask = 255;
    return s;
  }
  std::string picture() const {
    std::string out;
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) out += px[size_t(y) * size_t(w) + size_t(x)] ? '#' : '.';
      out += '\n';
    }
    return out;
  }
};

TEST(Draw, FarOffLinesAreClippedToTheSamePixelsAsShortOnes) {
  // A diagonal from one end of the 32-bit range to the other crosses the page exactly where
  // the short diagonal does; a line entirely beyond an edge draws nothing.
  Page far(8, 6), near(8, 6);
  draw::line(far.surface(), {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, 1);
  draw::line(near.surface(), {0, 0}, {5, 5}, 1);
  EXPECT_EQ(far.picture(), near.picture());
  Page none(8, 6);
  draw::line(none.surface(), {-5, INT_MIN}, {-1, INT_MAX}, 1);
  draw::line(none.surface(), {INT_MIN, 6}, {INT_MAX, INT_MAX}, 1);
  EXPECT_EQ(none.picture(), Page(8, 6).picture());
}

TEST(Draw, HugeShapesFillOnlyThePage) {
  Page p(6, 4);
  draw::polygon(p.surface(), std::vector<draw::Point>{{INT_MIN / 2, -100}, {INT_MAX / 2, -100}, {0, 1000}}.data(),
                3, 1, true);
  EXPECT_EQ(p.picture(), "######\n######\n######\n######\n");
  Page e(6, 4);
  draw::ellipse(e.surface(), {-1000000000, -1000000000}, {1000000000, 1000000000}, 1, true);
  EXPECT_EQ(e.picture(), "######\n######\n######\n######\n");
  Page h(6, 4);   // the outline of a huge ellipse passes far from the page
  draw::ellipse(h.surface(), {-1000000000, -1000000000}, {1000000000, 1000000000}, 1, false);
  EXPECT_EQ(h.picture(), Page(6, 4).picture());
}

TEST(Draw, SmallShapes) {
  struct Case {
    const char* what;
    void (*paint)(const video::Surface&);
    const char* picture;
  };
  const Case cases[] = {
      {"hollow rectangle", [](const video::Surface& s) { draw::rectangle(s, {4, 3}, {1, 1}, 1, false); },
       "......\n.####.\n.#..#.\n.####.\n......\n"},
      {"filled triangle",
       [](const video::Surface& s) {
         draw::Point t[] = {{0, 0}, {4, 0}, {0, 4}};
         draw::polygon(s, t, 3, 1, true);
       },
       "#####.\n####..\n###...\n##....\n#.....\n"},
      {"hollow ellipse",
       [](const video::Surface& s) { draw::ellipse(s, {0, 0}, {5, 4}, 1, false); },
       "..##..\n##..##\n#....#\n##..##\n..##..\n"},
      {"glyph over the edge",
       [](const video::Surface& s) {
         static const uint8_t bits[2] = {0xA0, 0x40};
         draw::glyph(s, -1, 3, bits, 2, 1, 0);
       },
       "......\n......\n......\n.#....\n#.....\n"},
  };
  for (const Case& c : cases) {
    Page p(6, 5);
    c.paint(p.surface());
    EXPECT_EQ(p.picture(), c.picture) << c.what;
  }
}

TEST(Mouse, NewestEventReplacesAnUnreadOneAndTheMaskFilters) {
  int e, x, y;
  mouse::post(1, 5, 5);   // before the first use: nothing is kept
  mouse::init();
  EXPECT_FALSE(mouse::take(e, x, y));
  mouse::post(1, 10, 20);
  mouse::post(2, 30, 40);
  ASSERT_TRUE(mouse::take(e, x, y));
  EXPECT_EQ(e, 2);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  EXPECT_FALSE(mouse::take(e, x, y));
  mouse::set_mask(2 | 4);
  mouse::post(1, 1, 1);
  EXPECT_FALSE(mouse::take(e, x, y));
  mouse::post(1 | 4, 7, 8);   // only the bits asked for are reported
  ASSERT_TRUE(mouse::take(e, x, y));
  EXPECT_EQ(e, 4);
  mouse::reset();
  mouse::post(2, 1, 1);
  EXPECT_FALSE(mouse::take(e, x, y));
}

}  // namespace
