// Host terminal access with ANSI control sequences.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/keyboard.h"
#include "platform/terminfo.h"
#include "support/host_text.h"

namespace term {

namespace {

// Code points of code page 866 characters 128..255.
const uint16_t kCp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A,
    0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425,
    0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430,
    0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442,
    0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D,
    0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

// The glyphs a PC screen shows for the character codes 0..31 and 127.
const uint16_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr uint16_t kDelGlyph = 0x2302;

// PC colour number to ANSI colour number (the low three bits).
const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The PC colours in the fixed part of a 256-colour palette (colour cube and grey ramp).
const int k256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
// Each entry is 0xRRGGBB, indexed by PC colour number; add_colour takes red from bits 16 and up.
// Entry 6, 0xAA5500, is brown rather than dark yellow.
const uint32_t kRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// -2 means not looked up yet and -1 means no terminal. The signal handlers read this directly and
// treat both as nothing to write to.
int fd_cache = -2;
int depth_cache = 0;
int current_attr = -1;   // attribute last sent (-1: unknown)
std::string out;

// What we changed, for restoring; read by the signal handlers.
volatile sig_atomic_t alt_on = 0;
volatile sig_atomic_t cursor_hidden = 0;
volatile sig_atomic_t shape_set = 0;
volatile sig_atomic_t colours_set = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
bool handlers_installed = false;

// Bypasses the output buffer and uses nothing but strlen and write, so a signal handler may call
// it. A partial write continues where it stopped; an error other than EINTR drops the rest.
void put_fd(int fd, const char* s) {
  size_t n = std::strlen(s);
  while (n > 0) {
    ssize_t k = ::write(fd, s, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return;
    s += k;
    n -= size_t(k);
  }
}

// Only async-signal-safe calls: used by the handlers and by restore().
void undo_modes() {
  int fd = fd_cache >= 0 ? fd_cache : -1;
  if (fd >= 0) {
    // Leaving the alternate screen comes first, so that the resets after it act on the main
    // screen. The flags are only read here; restore() clears them.
    if (alt_on) put_fd(fd, "\033[?1049l");
    if (colours_set) put_fd(fd, "\033[0m");
    if (cursor_hidden) put_fd(fd, "\033[?25h");
    if (shape_set) put_fd(fd, "\033[0 q");
  }
  keyboard_restore_async();
}

void install_stop_handler();

void on_stop(int) {
  int saved_errno = errno;
  bool alt = alt_on, hidden = cursor_hidden;
  // Read before undo_modes(), which puts the normal key mode back.
  bool raw = keyboard_raw_active();
  undo_modes();
  // SIGTSTP is blocked while its own handler runs, so raising it again would merely leave it
  // pending. With the default action set and the signal unblocked, raise() really stops the
  // process here and returns after it is continued.
  signal(SIGTSTP, SIG_DFL);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &s, nullptr);
  raise(SIGTSTP);
  // Continued ("fg"): put the key mode and the screen back; the view repaints everything.
  install_stop_handler();
  if (raw) keyboard_reenter_async();
  if (fd_cache >= 0) {
    if (alt) put_fd(fd_cache, "\033[?1049h");
    if (hidden) put_fd(fd_cache, "\033[?25l");
  }
  resumed = 1;
  errno = saved_errno;
}

void on_resize(int) { resized = 1; }

// Also called from on_stop, which has to replace the default action it set in order to stop.
// SA_RESTART resumes interrupted reads and writes, but poll still fails with EINTR, so its callers
// handle that.
void install_stop_handler() {
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &sa, nullptr);
}

// Appends one colour with a leading semicolon and advances p past it. At depth 16, text colour 12
// has bit 3 set and gives 90 + kAnsi[4] = 91; background 1 gives 40 + kAnsi[1] = 44.
void add_colour(char*& p, int c, bool background) {
  switch (colour_depth()) {
    case 24: {
      uint32_t rgb = kRgb[c];
      p += std::sprintf(p, ";%d;2;%u;%u;%u", background ? 48 : 38, rgb >> 16, (rgb >> 8) & 255,
                        rgb & 255);
      break;
    }
    case 256:
      p += std::sprintf(p, ";%d;5;%d", background ? 48 : 38, k256[c]);
      break;
    default:
      p += std::sprintf(p, ";%d", (c & 8 ? (background ? 100 : 90) : (background ? 40 : 30)) +
                                      kAnsi[c & 7]);
  }
}

}  // namespace

int screen_fd() {
  if (fd_cache == -2) fd_cache = isatty(1) ? 1 : isatty(2) ? 2 : -1;
  return fd_cache;
}

void screen_size(int& rows, int& cols) {
  rows = 25;
  cols = 80;
  int fd = screen_fd();
  if (fd < 0) return;
  struct winsize ws;
  // A terminal that does not know its size can report zeros; the 25 x 80 set above then stands.
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
}

bool utf8() { return people_text_utf8(); }

void install_handlers() {
  if (handlers_installed || screen_fd() < 0) return;
  handlers_installed = true;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_resize;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
  install_stop_handler();
}

bool take_resized() {
  if (!resized) return false;
  // Several resizes before this call count as one. One that arrives after the flag is cleared sets
  // it again for the next call.
  resized = 0;
  return true;
}

bool take_resumed() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

// Asks through /dev/tty because the answer arrives as input, and standard input may be redirected.
// row and col are meaningful only when this returns true.
bool query_cursor(int& row, int& col) {
  int fd = screen_fd();
  if (fd < 0) return false;
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  termios saved, raw;
  bool ok = false;
  // A run in the background must not touch the terminal's modes: it would be stopped.
  if (tcgetpgrp(tty) == getpgrp() && tcgetattr(tty, &saved) == 0) {
    raw = saved;
    // The answer has no newline, so line mode would hold it back, and echo would print it on the
    // screen. ISIG is left alone, so Control-C still raises its signal.
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(tty, TCSANOW, &raw);
    // Buffered text has to go out before the question, or the reported position would not include
    // it.
    flush();
    put_fd(tty, "\033[6n");
    // The answer is ESC [ row ; col R; anything before it was typed by the user.
    std::string got;
    // Only silent polls count: 20 of 25 ms give the terminal about half a second. Incoming bytes
    // and interrupted polls use up none of it.
    for (int waited = 0; waited < 20 && !ok;) {
      pollfd p{tty, POLLIN, 0};
      int r = poll(&p, 1, 25);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        waited++;
        continue;
      }
      char b[64];
      ssize_t n = read(tty, b, sizeof b);
      if (n <= 0) break;
      got.append(b, size_t(n));
      // The last escape sequence is the candidate, since typed keys may send sequences of their
      // own. An answer split over two reads has no R yet, so the loop goes on collecting. With
      // "ab" typed before ESC [12;40R, esc is 2: "ab" goes to the keyboard, row is 12 and col is
      // 40, and whatever follows the R is pushed after it.
      size_t esc = got.rfind("\033[");
      size_t end = esc == std::string::npos ? esc : got.find('R', esc);
      if (end != std::string::npos &&
          std::sscanf(got.c_str() + esc, "\033[%d;%dR", &row, &col) == 2) {
        keyboard_push(got.data(), esc);
        got.erase(0, end + 1);
        keyboard_push(got.data(), got.size());
        ok = true;
      }
    }
    if (!ok) keyboard_push(got.data(), got.size());
    tcsetattr(tty, TCSANOW, &saved);
  }
  close(tty);
  return ok;
}

// Writes no terminating zero; o needs room for 3 bytes. Codes below 128 pass unchanged, control
// codes included, unlike in write_cell. Code 0x80 is U+0410 and becomes D0 90; code 0xC4 is U+2500
// and becomes E2 94 80.
int cp866_to_utf8(uint8_t c, char* o) {
  if (c < 128) {
    o[0] = char(c);
    return 1;
  }
  uint16_t u = kCp866High[c - 128];
  if (u < 0x800) {
    o[0] = char(0xC0 | (u >> 6));
    o[1] = char(0x80 | (u & 0x3F));
    return 2;
  }
  o[0] = char(0xE0 | (u >> 12));
  o[1] = char(0x80 | ((u >> 6) & 0x3F));
  o[2] = char(0x80 | (u & 0x3F));
  return 3;
}

void write(const char* s, size_t n) {
  if (screen_fd() < 0) return;
  out.append(s, n);
  if (out.size() > 16384) flush();
}

void write_cell(uint8_t c) {
  if (screen_fd() < 0) return;
  if (c >= 32 && c < 127) {
    out.push_back(char(c));
    return;
  }
  if (!utf8()) {
    // Control codes would act on the terminal: show them as blanks.
    out.push_back(c < 32 || c == 127 ? ' ' : char(c));
    return;
  }
  uint16_t u = c < 32 ? kControlGlyphs[c] : c == 127 ? kDelGlyph : kCp866High[c - 128];
  char o[3];
  // Reached by code 0, whose glyph in the table is a plain space.
  if (u < 0x80) {
    out.push_back(char(u));
  } else if (u < 0x800) {
    o[0] = char(0xC0 | (u >> 6));
    o[1] = char(0x80 | (u & 0x3F));
    out.append(o, 2);
  } else {
    o[0] = char(0xE0 | (u >> 12));
    o[1] = char(0x80 | ((u >> 6) & 0x3F));
    o[2] = char(0x80 | (u & 0x3F));
    out.append(o, 3);
  }
}

// Written straight to the descriptor: the program may have closed its stream.
void flush() {
  if (out.empty()) return;
  int fd = screen_fd();
  size_t done = 0;
  while (fd >= 0 && done < out.size()) {
    ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  // Emptied even when the write failed, so a dead terminal cannot make the buffer grow without
  // end.
  out.clear();
}

void move_cursor(int row, int col) {
  char b[32];
  int n = std::snprintf(b, sizeof b, "\033[%d;%dH", row, col);
  write(b, size_t(n));
}

// Sends nothing when the attribute is already in effect. Each sequence starts with a reset, so the
// previous colours need no undoing. Attribute 0x1E at depth 16 gives ESC [0;93;44m: bright yellow
// on blue.
void set_attribute(uint8_t attr) {
  if (current_attr == attr) return;
  current_attr = attr;
  if (attr == 7) {
    write("\033[0m", 4);
    return;
  }
  colours_set = 1;
  char b[64] = "\033[0";
  char* p = b + 3;
  add_colour(p, attr & 15, false);
  add_colour(p, attr >> 4, true);
  *p++ = 'm';
  write(b, size_t(p - b));
}

void clear_all() { write("\033[2J", 4); }

// Sets the margins, scrolls, then resets the margins to the full screen; (3, 10, -2) sends ESC
// [3;10r, ESC [2T, ESC [r. Setting margins also moves the terminal's cursor home, so the caller
// must position it again before writing.
void scroll_region(int top, int bottom, int n) {
  if (n == 0) return;
  char b[48];
  int k = std::snprintf(b, sizeof b, "\033[%d;%dr\033[%d%c\033[r", top, bottom, n > 0 ? n : -n,
                        n > 0 ? 'S' : 'T');
  write(b, size_t(k));
}

void show_cursor(bool on) {
  if (screen_fd() < 0) return;
  cursor_hidden = !on;
  write(on ? "\033[?25h" : "\033[?25l", 6);
}

void set_cursor_shape(int shape) {
  if (screen_fd() < 0) return;
  show_cursor((shape & 0x2000) == 0);
  if (shape & 0x2000) return;
  // Bits 8 to 12 hold the start line. The usual 0x0607 starts at 6 and gives an underline; 0x0007
  // starts at 0 and gives a block.
  int start = (shape >> 8) & 31;
  shape_set = 1;
  write(start <= 4 ? "\033[2 q" : "\033[4 q", 5);
}

void use_alternate_screen(bool on) {
  if (screen_fd() < 0 || bool(alt_on) == on) return;
  install_handlers();
  write(on ? "\033[?1049h" : "\033[?1049l", 8);
  alt_on = on;
  // The colours in effect after the switch are not relied on, so the next set_attribute always
  // sends its sequence.
  current_attr = -1;
}

bool on_alternate_screen() { return alt_on; }

void restore_async() { undo_modes(); }

void restore() {
  // undo_modes() writes straight to the descriptor, so text still in the buffer would otherwise
  // arrive after the resets. The flags may be cleared only once undo_modes() has read them.
  flush();
  undo_modes();
  keyboard_restore();
  alt_on = 0;
  colours_set = 0;
  cursor_hidden = 0;
  shape_set = 0;
  current_attr = -1;
}

// Decided once, so later environment changes have no effect. COLORTERM wins over terminfo, and a
// TERM containing 256 helps where terminfo reports fewer colours or none.
int colour_depth() {
  if (depth_cache) return depth_cache;
  const char* ct = std::getenv("COLORTERM");
  if (ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0)) {
    depth_cache = 24;
  } else {
    int n = terminfo_number("colors");
    const char* t = std::getenv("TERM");
    depth_cache = n >= 256 || (t && std::strstr(t, "256")) ? 256 : 16;
  }
  return depth_cache;
}

}  // namespace term
