// pixel, get_pixel and the graphics codes of machine_proc/machine_func, and what the end of
// a run does to the screen: the screenshot, pages back to 0, the mouse reset.
#include "runtime/graphics_services.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "core/exec_services.h"
#include "platform/bios_data.h"
#include "platform/draw.h"
#include "platform/graphics_text.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/png_file.h"
#include "platform/real_mode.h"
#include "platform/screen_image.h"
#include "platform/sound.h"
#include "platform/terminal.h"
#include "platform/text_screen.h"
#include "platform/video.h"
#include "platform/window.h"
#include "runtime/console.h"
#include "runtime/fatal.h"

namespace {

void restore_screen() {
  if (trace_screen_showing && restore_screen_hook) restore_screen_hook();
}

object element(object s, int i) {
  if (!IS_SEQ(s) || i > SEQ_PTR(s)->length) return 0;
  return elems(SEQ_PTR(s))[i];
}

int32_t length(object s) { return IS_SEQ(s) ? SEQ_PTR(s)->length : -1; }

object int_list(std::initializer_list<int32_t> xs) {
  SeqBlock* s = new_sequence(int32_t(xs.size()));
  int32_t i = 1;
  for (int32_t x : xs) elems(s)[i++] = x;
  return make_sequence_ref(s);
}

// A point {x, y} of a line, polygon or ellipse; coordinates are 16-bit values.
draw::Point point(object p) {
  if (length(p) != 2) run_fatal("machine_proc() expected to see {x,y} point");
  return {int16_t(get_int(element(p, 1))), int16_t(get_int(element(p, 2)))};
}

// Codes 2 and 11: {colour, fill, points}.
void lines_or_polygon(object arg, bool polygon) {
  int color = get_int(element(arg, 1));
  bool fill = get_int(element(arg, 2)) != 0;
  object pts = element(arg, 3);
  if (!IS_SEQ(pts)) run_fatal("machine_proc() expected to see {x,y} point");
  std::vector<draw::Point> p;
  for (int32_t i = 1; i <= length(pts); i++) p.push_back(point(element(pts, i)));
  video::Surface s = video::active();
  if (!s.valid() || p.empty()) return;
  if (!polygon) {
    if (p.size() == 1) draw::pixel(s, p[0].x, p[0].y, color);
    for (size_t i = 0; i + 1 < p.size(); i++) draw::line(s, p[i], p[i + 1], color);
    return;
  }
  bool rect = p.size() == 4 &&
              ((p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y) ||
               (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x));
  if (rect) draw::rectangle(s, p[0], p[2], color, fill);
  else draw::polygon(s, p.data(), int(p.size()), color, fill);
}

void ellipse(object arg) {
  int color = get_int(element(arg, 1));
  bool fill = get_int(element(arg, 2)) != 0;
  draw::Point a = point(element(arg, 3)), b = point(element(arg, 4));
  video::Surface s = video::active();
  if (s.valid()) draw::ellipse(s, a, b, color, fill);
}

object rgb_list(uint32_t v) { return int_list({int32_t(v & 63), int32_t(v >> 8 & 63), int32_t(v >> 16 & 63)}); }

uint32_t rgb_value(object rgb) {
  int64_t v = int64_t(get_int(element(rgb, 1))) + int64_t(get_int(element(rgb, 2))) * 256 +
              int64_t(get_int(element(rgb, 3))) * 65536;
  return uint32_t(v);
}

object palette_entry(object arg) {
  int32_t i = get_int(element(arg, 1));
  uint32_t v = rgb_value(element(arg, 2));
  if (i < 0 || i > 255) return -1;
  uint32_t old = video::palette(i);
  video::set_palette(i, v);
  return rgb_list(old);
}

void all_palette(object arg) {
  const char* msg = "argument to all_palette must be a sequence containing sequences of length 3";
  if (!IS_SEQ(arg)) run_fatal("%s", msg);
  int32_t n = std::min<int32_t>(length(arg), 256);
  uint32_t v[256];
  for (int32_t i = 0; i < n; i++) {
    object e = element(arg, i + 1);
    if (length(e) != 3) run_fatal("%s", msg);
    for (int k = 1; k <= 3; k++)
      if (!IS_ATOM(element(e, k))) run_fatal("%s", msg);
    v[i] = rgb_value(e);
  }
  video::set_palette_range(0, v, n);
}

// A new mode starts with a clear screen, the cursor home and the console at column 1; the
// window follows it.
void after_mode_change() {
  gtext::reset();
  if (!video::graphics()) screen::clear();
  console_set_column(1);
  window::follow_mode();
}

// Mode 7 and modes of fewer than 16 colours count as a monochrome display.
bool monochrome(const video::Mode& m) { return m.number == 7 || m.colors < 16; }

// Adapter selection (code 36): -1 forbids the high-resolution modes, which need the
// adapter's extended interface; other values allow them.
int adapter_start = 0, adapter = 0;

object set_mode(object arg) {
  restore_screen();
  console_flush();
  int number = get_int(arg);
  if (adapter == -1 && number >= 256) return 1;
  if (video::graphics()) screen_image::keep_graphics_screen();
  if (video::set_mode(number) != 0) return 1;
  after_mode_change();
  bios::note_video_mode(number < 256 ? number : 0xFF);   // no BIOS number for the others
  screen::note_mode(number, monochrome(video::mode()));
  bios::note_text_size(screen::rows(), screen::cols());
  return 0;
}

object configuration() {
  const video::Mode& m = video::mode();
  bool mono = monochrome(m);
  if (video::graphics())
    return int_list({mono ? 0 : 1, m.number, m.rows, m.cols, m.width, m.height, m.colors, m.pages});
  return int_list({mono ? 0 : 1, m.number, screen::rows(), screen::cols(), 0, 0, m.colors, m.pages});
}

// First use of the mouse: every event reported; the terminal reports its mouse too.
void start_mouse() {
  if (mouse::initialised()) return;
  mouse::init();
  keyboard_mouse_reporting(true);
}

object mouse_event() {
  start_mouse();
  keyboard_poll_mouse();
  int e, x, y;
  if (!mouse::take(e, x, y)) return -1;
  return int_list({e, x, y});
}

// At the end of a run: the screenshot (what was last shown), pages back to 0, the window
// closed, the mouse and the speaker quiet.
void at_exit_video() {
  console_flush();
  if (const char* path = screen_image::requested()) {
    screen_image::Image img = screen_image::current();
    if (!write_png(path, img.width, img.height, img.rgb.data()))
      std::fprintf(stderr, "cannot write the screenshot %s\n", path);
  }
  video::set_active_page(0);
  video::set_visible_page(0);
  sound::tone(0);
  window::close();
}

// Before a crash message: back to the text screen, where the message is shown.
void text_mode_for_message() {
  if (!video::graphics()) return;
  console_flush();
  screen_image::keep_graphics_screen();
  if (video::set_mode(3) == 0) after_mode_change();
}

struct InstallHooks {
  InstallHooks() {
    video_pages_reset_hook = at_exit_video;
    video_mode_reset_hook = text_mode_for_message;
    // The mouse interrupt of real-mode calls: a mouse is there when the window or a
    // terminal can give its events.
    real_mode_hooks::mouse_present = [] {
      return window::is_open() || (isatty(0) && term::screen_fd() >= 0);
    };
    real_mode_hooks::mouse_show = [](bool on) {
      start_mouse();
      mouse::show_pointer(on);
    };
    real_mode_hooks::mouse_state = [](int& x, int& y, int& buttons) {
      start_mouse();
      keyboard_poll_mouse();
      mouse::state(x, y, buttons);
    };
    mouse_reset_hook = [] {
      if (!mouse::initialised()) return;
      mouse::reset();
      keyboard_mouse_reporting(false);
    };
  }
} install_hooks;

}  // namespace

void svc_pixel(object colors, object where) {
  restore_screen();
  if (length(where) != 2) run_fatal("second argument to pixel must be a sequence of length 2");
  int64_t x = get_int(element(where, 1)), y = get_int(element(where, 2));
  video::Surface s = video::active();
  if (IS_ATOM(colors)) {
    int c = get_int(colors);
    if (s.valid()) draw::pixel(s, x, y, c);
    return;
  }
  // A run from (x, y) to the right; elements left of column 0 or right of the last
  // column are not drawn (but still must be numbers).
  SeqBlock* run = SEQ_PTR(colors);
  const object* e = elems(run) + 1;
  int64_t n = run->length;
  if (!s.valid() || y < 0 || y >= s.height) {
    for (int64_t i = 0; i < n; i++)
      if (IS_SEQ(e[i])) get_int(e[i]);
    return;
  }
  int64_t first = x < 0 ? std::min<int64_t>(-x, n) : 0;
  int64_t last = std::min<int64_t>(n, int64_t(s.width) - x);   // one past
  for (int64_t i = 0; i < first; i++)
    if (IS_SEQ(e[i])) get_int(e[i]);
  uint8_t* row = s.row(int(y));
  uint8_t mask = s.mask;
  for (int64_t i = first; i < last; i++) {
    object c = e[i];
    row[x + i] = uint8_t(IS_INT(c) ? c : get_int(c)) & mask;
  }
  for (int64_t i = std::max(last, first); i < n; i++)
    if (IS_SEQ(e[i])) get_int(e[i]);
}

object svc_get_pixel(object where) {
  restore_screen();
  int32_t len = length(where);
  if (len != 2 && len != 3) run_fatal("argument to get_pixel() must be a sequence of length 2 or 3");
  int64_t x = get_int(element(where, 1)), y = get_int(element(where, 2));
  video::Surface s = video::active();
  if (len == 2) return s.valid() ? draw::get_pixel(s, x, y) : 0;
  int32_t n = get_int(element(where, 3));
  if (n < 0) run_fatal("3rd argument of get_pixel() must be >= 0");
  SeqBlock* out = new_sequence(n);
  object* o = elems(out) + 1;
  bool row_ok = s.valid() && y >= 0 && y < s.height;
  const uint8_t* row = row_ok ? s.row(int(y)) : nullptr;
  for (int32_t i = 0; i < n; i++) {
    int64_t px = x + i;
    o[i] = row_ok && px >= 0 && px < s.width ? row[px] : 0;
  }
  return make_sequence_ref(out);
}

object graphics_service(int code, object arg) {
  switch (code) {
    case 1:
      sound::tone(get_int(arg));
      return 1;
    case 2:
    case 11:
      restore_screen();
      lines_or_polygon(arg, code == 11);
      return 1;
    case 3:
      restore_screen();
      return palette_entry(arg);
    case 4:
      svc_pixel(element(arg, 1), element(arg, 2));
      return 1;
    case 5:
      return set_mode(arg);
    case 10: {
      if (!video::graphics()) return screen_service(code, arg);
      restore_screen();
      int c = get_int(arg);
      if (c >= 0 && c <= 15) video::set_palette(0, video::kStandard16[c]);
      return 1;
    }
    case 12:
      if (!video::graphics()) return screen_service(code, arg);
      restore_screen();
      get_int(arg);
      return video::mode().rows;
    case 13:
      return configuration();
    case 14:
      return mouse_event();
    case 15:
      start_mouse();
      mouse::set_mask(get_int(arg));
      return 1;
    case 18:
      restore_screen();
      ellipse(arg);
      return 1;
    case 21:
      return svc_get_pixel(arg);
    case 24:
      start_mouse();
      mouse::show_pointer(get_int(arg) != 0);
      return 1;
    case 27:
      restore_screen();
      all_palette(arg);
      return 1;
    case 28:
      return video::visible_page();
    case 29:
      restore_screen();
      video::set_visible_page(get_int(arg));
      return 1;
    case 30:
      return video::active_page();
    case 31:
      restore_screen();
      video::set_active_page(get_int(arg));
      return 1;
    case 36: {
      int v = get_int(arg);
      adapter = v == 0 ? adapter_start : v;
      return 1;
    }
    default:
      run_fatal("machine_proc/func(%d,...) not supported", code);
  }
}
