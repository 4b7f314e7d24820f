// Host terminal access with ANSI control sequences.
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// PC colour number to ANSI colour number (the low three bits).
const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int fd_cache = -2;
bool colors_changed = false;
std::string out;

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
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  }
}

bool utf8() { return people_text_utf8(); }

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
  if (!utf8()) {
    out.append(s, n);
  } else {
    char u[3];
    for (size_t i = 0; i < n; i++) out.append(u, size_t(cp866_to_utf8(uint8_t(s[i]), u)));
  }
  if (out.size() > 8192) flush();
}

// Written straight to the descriptor: the program may have closed its stream.
void flush() {
  if (out.empty()) return;
  int fd = screen_fd();
  size_t done = 0;
  while (fd >= 0 && done < out.size()) {
    ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  out.clear();
}

void move_cursor(int row, int col) {
  char b[32];
  int n = std::snprintf(b, sizeof b, "\033[%d;%dH", row, col);
  if (screen_fd() >= 0) out.append(b, size_t(n));
}

void clear() {
  if (screen_fd() >= 0) out.append("\033[2J\033[H");
}

void set_color(int fg) {
  char b[16];
  int n = std::snprintf(b, sizeof b, "\033[%dm", (fg & 8 ? 90 : 30) + kAnsi[fg & 7]);
  colors_changed = true;
  if (screen_fd() >= 0) out.append(b, size_t(n));
}

void set_background(int bg) {
  char b[16];
  int n = std::snprintf(b, sizeof b, "\033[%dm", (bg & 8 ? 100 : 40) + kAnsi[bg & 7]);
  colors_changed = true;
  if (screen_fd() >= 0) out.append(b, size_t(n));
}

void show_cursor(bool on) {
  if (screen_fd() >= 0) out.append(on ? "\033[?25h" : "\033[?25l");
}

void scroll_region(int top, int bottom, int n) {
  if (screen_fd() < 0 || n == 0) return;
  char b[48];
  int k = std::snprintf(b, sizeof b, "\0337\033[%d;%dr\033[%d%c\033[r\0338", top, bottom,
                        n > 0 ? n : -n, n > 0 ? 'S' : 'T');
  out.append(b, size_t(k));
}

void reset_colors() {
  if (!colors_changed || screen_fd() < 0) return;
  out.append("\033[0m");
  colors_changed = false;
  flush();
}

}  // namespace term
