// Video modes, graphics pages and the palette.
#include "platform/video.h"

#include <atomic>
#include <cstring>

#include "core/heap.h"
#include "core/linear_memory.h"

namespace video {

namespace {

// number, width, height, colours, bits, pages, columns, rows, font rows
constexpr Mode kModes[] = {
    {0, 0, 0, 16, 4, 8, 40, 25, 16},
    {1, 0, 0, 16, 4, 8, 40, 25, 16},
    {2, 0, 0, 16, 4, 8, 80, 25, 16},
    {3, 0, 0, 16, 4, 8, 80, 25, 16},
    {4, 320, 200, 4, 2, 1, 40, 25, 8},
    {5, 320, 200, 4, 2, 1, 40, 25, 8},
    {6, 640, 200, 2, 1, 1, 80, 25, 8},
    {7, 0, 0, 2, 1, 1, 80, 25, 14},
    {13, 320, 200, 16, 4, 8, 40, 25, 8},
    {14, 640, 200, 16, 4, 4, 80, 25, 8},
    {15, 640, 350, 2, 1, 2, 80, 25, 14},
    {16, 640, 350, 16, 4, 2, 80, 25, 14},
    {17, 640, 480, 2, 1, 1, 80, 30, 16},
    {18, 640, 480, 16, 4, 1, 80, 30, 16},
    {19, 320, 200, 256, 8, 1, 40, 25, 8},
    {256, 640, 400, 256, 8, 4, 80, 25, 16},
    {257, 640, 480, 256, 8, 4, 80, 30, 16},
    {258, 800, 600, 16, 4, 4, 100, 37, 16},
    {259, 800, 600, 256, 8, 4, 100, 37, 16},
    {260, 1024, 768, 16, 4, 4, 128, 48, 16},
    {261, 1024, 768, 256, 8, 4, 128, 48, 16},
    {262, 1280, 1024, 16, 4, 4, 160, 64, 16},
    {263, 1280, 1024, 256, 8, 3, 160, 64, 16},
};

// Points into kModes and is never null. Index and mode number agree only for the first eight rows.
const Mode* current = &kModes[3];
bool used = false;
int active_pg = 0;
std::atomic<int> visible_pg{0};   // read by the window thread
// 0 marks a page that does not exist. Mode 19 uses the fixed kMode19Buffer; other graphics modes
// take their pages from the heap.
uint32_t page_addr[8] = {};   // linear-memory offsets of the pages of the graphics mode
uint32_t pal[256];
// Held while the mode, its page addresses or the palette change, so a thread that takes it through
// lock() sees them agree.
std::mutex video_mutex;

// Red is in the low byte and each channel runs from 0 to 63: bgr(0, 0, 42) is 0x2A0000, the
// standard blue.
uint32_t bgr(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// Entries 16 to 31 a grey ramp, 32 to 247 nine rings of 24 hues (three intensities, each at
// three saturations), the rest black.
void default_palette_256() {
  std::memcpy(pal, kStandard16, sizeof kStandard16);
  static const int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; i++) pal[16 + i] = bgr(greys[i], greys[i], greys[i]);
  static const int ranges[9][2] = {{0, 63}, {31, 63}, {45, 63}, {0, 28}, {14, 28},
                                   {20, 28}, {0, 16}, {8, 16}, {11, 16}};
  int k = 32;
  for (const auto& rg : ranges) {
    int lo = rg[0], hi = rg[1];
    int lv[5];
    // Five evenly spaced levels; the range 0 to 63 gives 0, 15, 31, 47, 63.
    for (int s = 0; s < 5; s++) lv[s] = lo + (hi - lo) * s / 4;
    // Around the ring: blue, magenta, red, yellow, green, cyan; four steps between each.
    int c[3] = {0, 0, 4};   // red, green, blue as steps 0..4
    // Each move is a channel and a direction, applied four times. Entry 32 is pure blue, 33 has
    // red at 15, and 36 is magenta. After 24 steps c is back at its start, and nine rings end at
    // entry 247.
    static const int moves[6][2] = {{0, 1}, {2, -1}, {1, 1}, {0, -1}, {2, 1}, {1, -1}};
    for (const auto& mv : moves)
      for (int s = 0; s < 4; s++) {
        pal[k++] = bgr(lv[c[0]], lv[c[1]], lv[c[2]]);
        c[mv[0]] += mv[1];
      }
  }
  while (k < 256) pal[k++] = 0;
}

void default_palette(const Mode& m) {
  default_palette_256();
  if (m.colors == 2) {
    pal[1] = kStandard16[15];
  } else if (m.colors == 4) {
    pal[1] = kStandard16[11];
    pal[2] = kStandard16[13];
    pal[3] = kStandard16[15];
  }
}

// The adapter starts in text mode 3 with that mode's palette.
const bool palette_ready = (default_palette(kModes[3]), true);

void free_pages() {
  for (uint32_t& a : page_addr) {
    // The mode 19 buffer did not come from the heap and must not be handed to it.
    if (a && a != kMode19Buffer) heap_free(a);
    a = 0;
  }
}

}  // namespace

// Constant data, so it is in place before palette_ready runs default_palette during start-up.
const uint32_t kStandard16[16] = {0x000000, 0x2A0000, 0x002A00, 0x2A2A00, 0x00002A, 0x2A002A,
                                  0x00152A, 0x2A2A2A, 0x151515, 0x3F1515, 0x153F15, 0x3F3F15,
                                  0x15153F, 0x3F153F, 0x153F3F, 0x3F3F3F};

void (*leaving_graphics_hook)() = nullptr;
void (*mode_changed_hook)() = nullptr;

const Mode* find_mode(int number) {
  for (const Mode& m : kModes)
    if (m.number == number) return &m;
  return nullptr;
}

const Mode& mode() { return *current; }
bool graphics() { return is_graphics(*current); }
bool graphics_used() { return used; }

// Returns 0 on success and 1 for an unknown number or lack of memory, leaving the current mode in
// effect. For that, the new pages are allocated before the old ones are freed, and both sets need
// room at once. A pixel takes one byte whatever the colour count: mode 18 needs 640 * 480 = 307200
// bytes.
int set_mode(int number) {
  const Mode* m = find_mode(number);
  if (!m) return 1;
  lm::init();
  heap_init();
  uint32_t fresh[8] = {};
  if (is_graphics(*m)) {
    uint32_t bytes = uint32_t(m->width) * uint32_t(m->height);
    for (int p = 0; p < m->pages; p++) {
      if (m->number == 19) {
        fresh[p] = kMode19Buffer;
      } else if (!(fresh[p] = heap_malloc(bytes))) {
        for (int q = 0; q < p; q++) heap_free(fresh[q]);
        return 1;
      }
      std::memset(at(fresh[p]), 0, bytes);
    }
  }
  // Runs while the old mode and its pages still exist, so the hook can still use the picture. Both
  // hooks are called without the mutex, which the same thread cannot take twice.
  if (graphics() && !is_graphics(*m) && leaving_graphics_hook) leaving_graphics_hook();
  {
    // Pages, mode and palette change under one lock, so that a holder never pairs the new size
    // with an old page.
    std::lock_guard<std::mutex> hold(video_mutex);
    free_pages();
    std::memcpy(page_addr, fresh, sizeof fresh);
    current = m;
    active_pg = 0;
    visible_pg = 0;
    default_palette(*m);
    if (is_graphics(*m)) used = true;
  }
  if (mode_changed_hook) mode_changed_hook();
  return 0;
}

int pages() { return current->pages; }
int active_page() { return active_pg; }
int visible_page() { return visible_pg; }

void set_active_page(int p) {
  if (p >= 0 && p < current->pages) active_pg = p;
}

void set_visible_page(int p) {
  if (p >= 0 && p < current->pages) visible_pg = p;
}

// Gives a default Surface in text modes, for a page out of range or without memory. The mask keeps
// pixel values within the mode's colours: 16 colours give 15. The pointer is valid only until the
// next mode change frees the pages.
Surface page(int p) {
  Surface s;
  if (!graphics() || p < 0 || p >= current->pages || !page_addr[p]) return s;
  s.px = at(page_addr[p]);
  s.width = current->width;
  s.height = current->height;
  s.mask = uint8_t(current->colors - 1);
  return s;
}
Surface active() { return page(active_pg); }
Surface visible() { return page(visible_pg); }

uint32_t palette(int i) { return pal[i & 255]; }

void set_palette(int i, uint32_t value) {
  std::lock_guard<std::mutex> hold(video_mutex);
  pal[i & 255] = value & 0x3F3F3F;
}

// Entries past 255 are dropped, not wrapped as in set_palette: first 250 with n 10 sets 250 to
// 255. first must not be negative.
void set_palette_range(int first, const uint32_t* values, int n) {
  std::lock_guard<std::mutex> hold(video_mutex);
  for (int i = 0; i < n && first + i < 256; i++) pal[first + i] = values[i] & 0x3F3F3F;
}

// A holder must not call set_mode or the palette setters, which take the same mutex.
std::mutex& lock() { return video_mutex; }

}  // namespace video
