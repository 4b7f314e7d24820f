/*
 * Mirrors the state of the emulated screen, clock and keyboard into low memory, where DOS programs
 * look for it. Nothing is stored until init finds linear memory mapped; from then on `ready` lets
 * the other functions write. Keys pass through a ring inside that memory: key_waiting adds at the
 * tail, take_key removes at the head, and programs can change both positions themselves.
 */
#include "platform/bios_data.h"

#include <ctime>

#include "core/linear_memory.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

namespace bios {

namespace {

bool ready = false;

void put8(uint32_t a, uint8_t v) { *at<uint8_t>(a) = v; }
void put16(uint32_t a, uint16_t v) { std::memcpy(at(a), &v, 2); }
uint16_t get16(uint32_t a) { uint16_t v; std::memcpy(&v, at(a), 2); return v; }

// Buffer positions are kept, as on the PC, as offsets from #400.
constexpr uint16_t kFirst = uint16_t(kKeyBuffer - kAreaStart);
constexpr uint16_t kLimit = uint16_t(kKeyBufferEnd - kAreaStart);

// The slot after #3C would be #3E, which is kLimit, so it wraps to kFirst, #1E.
uint16_t next_slot(uint16_t p) { return p + 2 >= kLimit ? kFirst : uint16_t(p + 2); }

// Scan codes of the keys that type the characters 0..127 on a US keyboard (0: none).
uint8_t scan_of_char(int c) {
  static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
  static const char* const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
  static const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
  switch (c) {
    case 27: return 0x01;
    case 8: return 0x0E;
    case 9: return 0x0F;
    case 13: case 10: return 0x1C;
    case ' ': return 0x39;
    case '\\': case '|': return 0x2B;
    default: break;
  }
  // Code 3 becomes 'c', third in the last row, giving 0x2C + 2 = 0x2E. Codes 8, 9, 10 and 13 never
  // get here, as the switch has answered them with their own keys.
  if (c >= 1 && c <= 26) c += 'a' - 1;   // control letters
  for (int r = 0; r < 4; r++)
    for (int i = 0; rows[r][i]; i++)
      if (rows[r][i] == c || shifted[r][i] == c) return uint8_t(first[r] + i);
  return 0;
}

void update_ticks() {
  time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  double secs = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec;
  // About 18.2 ticks a second: at 01:00:00, 3600 seconds give 65543.
  uint32_t ticks = uint32_t(secs * 1193180.0 / 65536.0);
  std::memcpy(at(kTicks), &ticks, 4);
}

}  // namespace

void init() {
  if (ready || !lm::base) return;
  // Must precede the note_* calls below, which do nothing while it is false.
  ready = true;
  // Real-mode interrupt vectors: each points at an IRET in the BIOS area at F000:FF53.
  for (uint32_t i = 0; i < 256; i++) {
    put16(4 * i, 0xFF53);
    put16(4 * i + 2, 0xF000);
  }
  put8(0xFFF53, 0xCF);
  put16(0x410, 0x0021);         // equipment: 80-column colour display, maths unit absent
  put16(0x413, 640);            // kilobytes of conventional memory
  put16(kKeyHead, kFirst);
  put16(kKeyTail, kFirst);
  put16(0x480, kFirst);         // keyboard buffer start and end
  put16(0x482, kLimit);
  put8(kVideoMode, 3);
  put16(kCursorShape, 0x0607);
  put8(kActivePage, 0);
  put16(kCrtPort, 0x3D4);
  put16(kCharHeight, 16);
  note_text_size(screen::rows(), screen::cols());
  note_cursor(1, 1);
  update_ticks();
}

void refresh() {
  init();
  if (!ready) return;
  int r, c;
  screen::get_position(r, c);
  note_text_size(screen::rows(), screen::cols());
  note_cursor(r, c);
  update_ticks();
  key_waiting();
}

void note_video_mode(int mode) {
  init();
  if (ready) put8(kVideoMode, uint8_t(mode));
}

int video_mode() {
  init();
  return ready ? *at<uint8_t>(kVideoMode) : 3;
}

void note_text_size(int rows, int cols) {
  if (!ready) return;
  put16(kColumns, uint16_t(cols));
  put8(kRowsLess1, uint8_t(rows - 1));
  // Worked out in 32 bits so the cap can act before narrowing; 25 rows of 80 columns give 4000
  // bytes.
  uint32_t page = uint32_t(rows) * uint32_t(cols) * 2;
  put16(kPageSize, uint16_t(page > 0xFFFF ? 0xFFFF : page));
}

void note_cursor(int row, int col) {
  if (!ready) return;
  put8(kCursor, uint8_t(col - 1));
  put8(kCursor + 1, uint8_t(row - 1));
}

void note_cursor_shape(int shape) {
  if (ready) put16(kCursorShape, uint16_t(shape));
}

uint16_t key_word(int key) {
  // An extended key has character byte 0: 256 + 72 becomes 0x4800, which take_key turns back into
  // 328.
  if (key >= 256) return uint16_t((key - 256) << 8);
  return uint16_t((scan_of_char(key) << 8) | (key & 0xFF));
}

bool key_waiting() {
  init();
  if (!ready) return false;
  uint16_t head = get16(kKeyHead), tail = get16(kKeyTail);
  if (head != tail) return true;
  // read_key itself asks take_key first; the buffer is empty here, so that yields -1 and the key
  // comes from the window or standard input.
  int key = read_key(false);
  if (key < 0) return false;
  put16(kAreaStart + tail, key_word(key));
  put16(kKeyTail, next_slot(tail));
  return true;
}

int take_key() {
  if (!ready) return -1;
  uint16_t head = get16(kKeyHead), tail = get16(kKeyTail);
  if (head == tail) return -1;
  if (head < kFirst || head >= kLimit || (head & 1)) {   // a program wrote nonsense: empty it
    put16(kKeyHead, tail);
    return -1;
  }
  uint16_t w = get16(kAreaStart + head);
  put16(kKeyHead, next_slot(head));
  int ch = w & 0xFF, scan = w >> 8;
  // A typed character 0xE0 has no scan code in key_word, so the scan test keeps it a plain
  // character.
  if ((ch == 0 || ch == 0xE0) && scan != 0) return 256 + scan;
  return ch;
}

}  // namespace bios
