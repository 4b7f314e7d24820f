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

#include "platform/bios_data.h"
#include "platform/terminal.h"
#include "support/cp866.h"

namespace {

bool raw_active = false;
termios saved_mode;

void enter_raw() {
  if (raw_active || !isatty(0)) return;
  if (tcgetattr(0, &saved_mode) != 0) return;
  termios raw = saved_mode;
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
  raw.c_iflag &= ~tcflag_t(ICRNL | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &raw) == 0) {
    raw_active = true;
    std::atexit(keyboard_restore);
  }
}

// One byte from standard input, waiting up to `ms` milliseconds (-1: forever); -1 if none.
int byte_within(int ms) {
  pollfd p{0, POLLIN, 0};
  int ready;
  // A timer signal (fast clock rate) interrupts the wait; it goes on.
  while ((ready = poll(&p, 1, ms)) < 0 && errno == EINTR) {
  }
  if (ready <= 0) return -1;
  unsigned char c;
  return read(0, &c, 1) == 1 ? c : -1;
}

struct Sequence {
  const char* text;   // bytes after ESC
  int scan;
};
// Terminal escape sequences of the keys that a PC keyboard reports as extended keys.
constexpr Sequence kSequences[] = {
    {"[A", 72},   {"[B", 80},   {"[C", 77},   {"[D", 75},   {"[H", 71},   {"[F", 79},
    {"OA", 72},   {"OB", 80},   {"OC", 77},   {"OD", 75},   {"OH", 71},   {"OF", 79},
    {"[1~", 71},  {"[2~", 82},  {"[3~", 83},  {"[4~", 79},  {"[5~", 73},  {"[6~", 81},
    {"[7~", 71},  {"[8~", 79},  {"OP", 59},   {"OQ", 60},   {"OR", 61},   {"OS", 62},
    {"[11~", 59}, {"[12~", 60}, {"[13~", 61}, {"[14~", 62}, {"[15~", 63}, {"[17~", 64},
    {"[18~", 65}, {"[19~", 66}, {"[20~", 67}, {"[21~", 68}, {"[23~", 133}, {"[24~", 134},
};

int escape_key() {
  std::string seq;
  for (;;) {
    int c = byte_within(30);
    if (c < 0) break;
    seq.push_back(char(c));
    if (seq.size() >= 2 && (std::isalpha(c) || c == '~')) break;
    if (seq.size() > 6) break;
  }
  if (seq.empty()) return 27;
  for (const Sequence& s : kSequences)
    if (seq == s.text) return 256 + s.scan;
  return 27;
}

// A multi-byte UTF-8 character typed at the terminal, as its code page 866 byte.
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
  return first;
}

}  // namespace

int read_key(bool wait) {
  // A key a program saw waiting in the BIOS keyboard buffer comes first.
  int held = bios::take_key();
  if (held >= 0) return held;
  if (!isatty(0)) {
    // Redirected input: keys are the bytes of standard input.
    int c = byte_within(wait ? -1 : 0);
    return c;
  }
  enter_raw();
  int c = byte_within(wait ? -1 : 0);
  if (c >= 0) {
    if (c == 27) c = escape_key();
    else if (c == 127) c = 8;                          // the backspace key
    else if (c >= 0x80 && term::utf8()) c = utf8_key(c);
  }
  keyboard_restore();
  return c;
}

void keyboard_restore() {
  if (!raw_active) return;
  tcsetattr(0, TCSANOW, &saved_mode);
  raw_active = false;
}
