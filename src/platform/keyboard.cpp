#include "platform/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bios_data.h"
#include "platform/mouse.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/terminfo.h"
#include "platform/text_screen.h"
#include "platform/window.h"
#include "support/cp866.h"

namespace {

volatile bool raw_active = false;
termios saved_mode;
termios raw_mode;
std::string pending;   // bytes read ahead, served before the terminal

// Mouse reporting of the terminal: presses, releases and moves in the SGR form
// ESC [ < buttons ; column ; row M (m for a release). Wanted from the first use of the mouse
// in a text mode until the end; on while the terminal is in raw mode for it.
bool mouse_wanted = false;
volatile bool mouse_reports = false;
const char kMouseOn[] = "\033[?1003h\033[?1006h";
const char kMouseOff[] = "\033[?1006l\033[?1003l";

void write_terminal(const char* s, size_t n) {
  int fd = term::screen_fd();
  while (fd >= 0 && n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w <= 0 && errno != EINTR) return;
    if (w > 0) s += w, n -= size_t(w);
  }
}

void enter_raw() {
  if (raw_active || !isatty(0)) return;
  if (tcgetattr(0, &saved_mode) != 0) return;
  raw_mode = saved_mode;
  raw_mode.c_lflag &= ~tcflag_t(ICANON | ECHO);
  raw_mode.c_iflag &= ~tcflag_t(ICRNL | IXON);
  raw_mode.c_cc[VMIN] = 1;
  raw_mode.c_cc[VTIME] = 0;
  term::install_handlers();
  if (tcsetattr(0, TCSANOW, &raw_mode) == 0) {
    raw_active = true;
    static bool registered = false;
    if (!registered) {
      registered = true;
      std::atexit(keyboard_restore);
    }
  }
}

// One byte from standard input, waiting up to `ms` milliseconds (-1: forever); -1 if none.
int byte_within(int ms) {
  if (!pending.empty()) {
    int c = (unsigned char)pending[0];
    pending.erase(0, 1);
    return c;
  }
  for (;;) {
    int r = sig::wait_readable(0, ms < 0 ? -1.0 : ms / 1000.0, true);
    // A timer signal (fast clock rate), Control-Z and fg or a resized window interrupt the
    // wait; the screen is brought up to date (a resize or fg repaints it) and it goes on.
    if (r == 2) {
      screen::flush();
      continue;
    }
    if (r <= 0) return -1;
    unsigned char c;
    ssize_t n = read(0, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1 ? c : -1;
  }
}

// One mouse report (the bytes after ESC, "[<b;x;yM" or "...m") as a mouse event; x and y
// count 8 pixels a column and a row.
void mouse_report(const std::string& seq) {
  int b, col, row;
  char end;
  if (std::sscanf(seq.c_str(), "[<%d;%d;%d%c", &b, &col, &row, &end) != 4 || b & 64) return;
  int bits;
  if (b & 32) {
    bits = 1;
  } else {
    static const int press[3] = {2, 32, 8}, release[3] = {4, 64, 16};
    if ((b & 3) == 3) return;
    bits = end == 'M' ? press[b & 3] : release[b & 3];
  }
  mouse::post(bits, (col - 1) * 8, (row - 1) * 8);
}

void start_mouse_reports() {
  if (!mouse_wanted || mouse_reports) return;
  enter_raw();
  if (!raw_active) return;
  screen::flush();
  write_terminal(kMouseOn, sizeof kMouseOn - 1);
  mouse_reports = true;
}

struct KeyString {
  std::string text;   // bytes after ESC
  int scan;
};

// The terminal's own key strings first, then the common forms of both cursor-key modes.
const std::vector<KeyString>& key_strings() {
  static std::vector<KeyString> keys;
  if (!keys.empty()) return keys;
  static const struct {
    const char* cap;
    int scan;
  } caps[] = {{"kcuu1", 72}, {"kcud1", 80}, {"kcuf1", 77}, {"kcub1", 75}, {"khome", 71},
              {"kend", 79},  {"kpp", 73},   {"knp", 81},   {"kich1", 82}, {"kdch1", 83},
              {"kf1", 59},   {"kf2", 60},   {"kf3", 61},   {"kf4", 62},   {"kf5", 63},
              {"kf6", 64},   {"kf7", 65},   {"kf8", 66},   {"kf9", 67},   {"kf10", 68},
              {"kf11", 133}, {"kf12", 134}};
  for (auto& c : caps) {
    const char* s = terminfo_string(c.cap);
    if (!s || s[0] != '\033' || !s[1]) continue;
    std::string t = s + 1;
    keys.push_back({t, c.scan});
    // A terminal answers in the other cursor-key mode when the application mode is off.
    if (t.size() == 2 && (t[0] == 'O' || t[0] == '[')) {
      std::string other = t;
      other[0] = t[0] == 'O' ? '[' : 'O';
      keys.push_back({other, c.scan});
    }
  }
  static const KeyString common[] = {
      {"[A", 72},   {"[B", 80},   {"[C", 77},   {"[D", 75},   {"[H", 71},   {"[F", 79},
      {"OA", 72},   {"OB", 80},   {"OC", 77},   {"OD", 75},   {"OH", 71},   {"OF", 79},
      {"[1~", 71},  {"[2~", 82},  {"[3~", 83},  {"[4~", 79},  {"[5~", 73},  {"[6~", 81},
      {"[7~", 71},  {"[8~", 79},  {"OP", 59},   {"OQ", 60},   {"OR", 61},   {"OS", 62},
      {"[11~", 59}, {"[12~", 60}, {"[13~", 61}, {"[14~", 62}, {"[15~", 63}, {"[17~", 64},
      {"[18~", 65}, {"[19~", 66}, {"[20~", 67}, {"[21~", 68}, {"[23~", 133}, {"[24~", 134},
      {"[[A", 59},  {"[[B", 60},  {"[[C", 61},  {"[[D", 62},  {"[[E", 63}};
  for (auto& k : common) keys.push_back(k);
  return keys;
}

int escape_key() {
  const auto& keys = key_strings();
  std::string seq;
  for (;;) {
    int c = byte_within(seq.empty() ? 50 : 30);
    if (c < 0) break;
    seq.push_back(char(c));
    bool longer = false;
    for (const KeyString& k : keys) {
      if (k.text == seq) return 256 + k.scan;
      if (k.text.size() > seq.size() && k.text.compare(0, seq.size(), seq) == 0) longer = true;
    }
    if (!longer) {
      // An unknown sequence: swallow the rest of it so it does not come out as keys.
      if (seq.size() >= 2 && (seq[0] == '[' || seq[0] == 'O'))
        while (!(std::isalpha((unsigned char)seq.back()) || seq.back() == '~')) {
          int d = byte_within(30);
          if (d < 0) break;
          seq.push_back(char(d));
        }
      if (seq.size() == 1) {
        pending = seq + pending;   // ESC and then a plain key
        return 27;
      }
      if (seq.compare(0, 2, "[<") == 0) mouse_report(seq);
      return -2;
    }
  }
  return 27;
}

// A multi-byte UTF-8 character from standard input, as its code page 866 byte; when it is
// no such character, its first byte, and the others follow as keys of their own.
int utf8_key(int first) {
  int more = (first & 0xE0) == 0xC0 ? 1 : (first & 0xF0) == 0xE0 ? 2 : (first & 0xF8) == 0xF0 ? 3 : 0;
  std::string s(1, char(first));
  for (int i = 0; i < more; ++i) {
    int c = byte_within(50);
    if (c < 0) break;
    s.push_back(char(c));
  }
  std::string out;
  if (utf8_to_cp866(s, out) && out.size() == 1) return (unsigned char)out[0];
  pending = s.substr(1) + pending;
  return first;
}

}  // namespace

int read_key(bool wait) {
  screen::flush();   // the user sees the screen as it is before answering
  // A key a program saw waiting in the BIOS keyboard buffer comes first.
  int held = bios::take_key();
  if (held >= 0) return held;
  if (window::is_open()) {
    int k = window::read_key(wait);
    // A window still starting when the wait began may fail to open: then standard input
    // has the key.
    if (k >= 0 || !window::unavailable()) return k;
  }
  if (!isatty(0)) {
    // Redirected input: keys are the characters of standard input (UTF-8 text arrives as
    // code page 866, like what gets reads).
    int c = byte_within(wait ? -1 : 0);
    return c >= 0xC0 && term::utf8() ? utf8_key(c) : c;
  }
  enter_raw();
  start_mouse_reports();
  int c;
  do {
    c = byte_within(wait ? -1 : 0);
    if (c == 27) c = escape_key();
    else if (c == 127) c = 8;                          // the backspace key
    else if (c >= 0x80 && term::utf8()) c = utf8_key(c);
  } while (c == -2);                                   // an unknown key string: not a key
  if (!mouse_reports) keyboard_restore();   // mouse reports must not be echoed between reads
  return c;
}

void keyboard_mouse_reporting(bool on) {
  if (!isatty(0) || term::screen_fd() < 0) return;
  mouse_wanted = on;
  if (on) start_mouse_reports();
  else keyboard_restore();
}

void keyboard_poll_mouse() {
  if (!mouse_reports) return;
  for (;;) {
    pollfd p{0, POLLIN, 0};
    char buf[256];
    if (poll(&p, 1, 0) <= 0) break;
    ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) break;
    pending.append(buf, size_t(n));
  }
  // Complete reports leave the read-ahead bytes; keys stay for read_key.
  size_t i = 0;
  while ((i = pending.find("\033[<", i)) != std::string::npos) {
    size_t end = pending.find_first_of("Mm", i);
    if (end == std::string::npos) break;
    mouse_report(pending.substr(i + 1, end - i));
    pending.erase(i, end - i + 1);
  }
}

void keyboard_restore() {
  if (mouse_reports) {
    write_terminal(kMouseOff, sizeof kMouseOff - 1);
    mouse_reports = false;
  }
  if (!raw_active) return;
  tcsetattr(0, TCSANOW, &saved_mode);
  raw_active = false;
}

bool prompt_may_wait(int fd) { return !isatty(0) || isatty(fd); }

void keyboard_push(const char* bytes, size_t n) { pending.append(bytes, n); }

bool keyboard_raw_active() { return raw_active; }

void keyboard_restore_async() {
  if (mouse_reports) write_terminal(kMouseOff, sizeof kMouseOff - 1);
  if (raw_active) tcsetattr(0, TCSANOW, &saved_mode);
}

void keyboard_reenter_async() {
  if (raw_active) tcsetattr(0, TCSANOW, &raw_mode);
  if (mouse_reports) write_terminal(kMouseOn, sizeof kMouseOn - 1);
}
