// The BIOS data area at #400 of the emulated PC: the words and bytes that programs of the
// DOS platform read there, kept current from the text screen, the video mode and the
// keyboard. The screen and graphics code call the note_* functions when what they keep
// changes; peeks into the area call refresh first so it is current at every read.
#pragma once
#include <cstdint>

namespace bios {

constexpr uint32_t kAreaStart = 0x400;
constexpr uint32_t kAreaEnd = 0x500;
constexpr uint32_t kKeyHead = 0x41A;       // word: offset (from #400) of the next key
constexpr uint32_t kKeyTail = 0x41C;       // word: offset of the next free slot
constexpr uint32_t kKeyBuffer = 0x41E;     // 16 words of (scan code << 8) | character
constexpr uint32_t kKeyBufferEnd = 0x43E;
constexpr uint32_t kVideoMode = 0x449;     // byte
constexpr uint32_t kColumns = 0x44A;       // word
constexpr uint32_t kPageSize = 0x44C;      // word: bytes of one text page
constexpr uint32_t kCursor = 0x450;        // 8 words, one per page: column byte, row byte
constexpr uint32_t kCursorShape = 0x460;   // word: end line byte, start line byte
constexpr uint32_t kActivePage = 0x462;    // byte
constexpr uint32_t kCrtPort = 0x463;       // word
constexpr uint32_t kTicks = 0x46C;         // dword: timer ticks since midnight
constexpr uint32_t kRowsLess1 = 0x484;     // byte
constexpr uint32_t kCharHeight = 0x485;    // word

// Writes the whole area (and the real-mode vector table below it). Idempotent.
void init();

// Brings the area up to date: cursor and size from the text screen, the timer ticks and
// whether a key is waiting. Called before a program reads [#400, #500).
void refresh();

// True when [addr, addr + n) reaches into the area.
inline bool touches(uint32_t addr, uint64_t n) {
  return n > 0 && addr < kAreaEnd && uint64_t(addr) + n > kAreaStart;
}

// Updates from the screen and graphics code. Rows and columns are 1-based.
void note_video_mode(int mode);
void note_text_size(int rows, int cols);
void note_cursor(int row, int col);
void note_cursor_shape(int shape);
int video_mode();

// The keyboard buffer. A key is a character code or 256 + scan code.
// Takes a key from the terminal into the buffer when it is empty; true when one waits.
bool key_waiting();
// The first waiting key, removed from the buffer; -1 when the buffer is empty.
int take_key();
// The word the buffer keeps for a key: (scan code << 8) | character code.
uint16_t key_word(int key);

}  // namespace bios
