// The emulated text screen: the screen memory image at #B8000 (character and attribute
// bytes, row after row, so programs that peek and poke it see and change the screen), the
// cursor, colours and line wrap. This is the text-output half of the screen library the
// console writer hands text to; the screen view shows it on the host terminal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace screen {

constexpr uint32_t kTextMemory = 0xB8000;
constexpr uint32_t kTextMemoryEnd = 0xC0000;

// Everything that describes the screen as programs see it.
struct VideoState {
  int mode = 3;                 // 3: colour text
  int rows = 25, cols = 80;     // fixed at start-up (the terminal's size, capped to the memory)
  int cursor_row = 1, cursor_col = 1;
  int text_color = 7, background = 0;   // PC colours 0..15
  bool wrap = true;
  int cursor_shape = 0x0607;    // start line << 8 | end line; bit 13 hides the cursor
  uint32_t text_memory = kTextMemory;
  bool monochrome = false;
};

// Takes the size and cursor from the terminal (25 x 80 at 1, 1 without one). Called lazily
// by every entry.
void init();
const VideoState& video();

// The video mode in effect and whether the display counts as monochrome; the mode-setting
// code tells the screen at every change.
void note_mode(int mode, bool monochrome);

int rows();
int cols();
// At least 16 colours and not monochrome.
bool color_display();
// The cells: rows() * cols() pairs of character and attribute.
uint8_t* cells();

// Writes text at the cursor: "\n" goes to column 1 of the next line, "\r" to column 1;
// past the last column the text continues on the next line when line wrap is on and is
// dropped when it is off. The bottom line scrolls the screen up.
void out_text(const char* s, size_t n);

void set_position(int row, int col);          // 1-based, clamped to the screen
void get_position(int& row, int& col);
void clear();                                 // background colour; cursor to 1, 1
void set_wrap(bool on);
bool wrap();
void set_text_color(int c);                   // 0..15
int text_color();
void set_background_color(int c);             // 0..15
int background_color();
void set_cursor_shape(int shape);
// Scrolls rows top..bottom (1-based) up by amount lines (down when negative); the rows
// that come in are blank. |amount| beyond the window's height clears it.
void scroll(int amount, int top, int bottom);

// A picture of the screen: its state and its cells.
struct Image {
  VideoState state;
  std::vector<uint8_t> cells;
};
void save(Image& image);
void load(const Image& image);

// Which terminal screen shows the cells: the program's (false) or the trace display's
// alternate screen (true). Switching back shows the program's screen as it was left.
void use_second_screen(bool on);

// The program wrote into the screen memory directly: shown at the next flush, and now when
// the last repaint is older than a frame.
void touched();

// Another program wrote to the terminal: the cursor is taken from where it left it, and what
// the terminal shows is no longer known (changed cells are sent in full).
void take_cursor_from_terminal();

// Shows everything written so far on the terminal.
void flush();

// One cell of the screen (1-based) with its attribute byte (background << 4 | colour),
// written to the memory image without moving the cursor (shown at the next flush);
// off-screen cells are ignored. read_cell gives a blank for them.
void write_cell(int row, int col, uint8_t ch, uint8_t attr);
void read_cell(int row, int col, uint8_t& ch, uint8_t& attr);

// One cell of the screen (1-based) with its attribute byte (background << 4 | colour),
// written to the memory image and shown, without moving the cursor; off-screen cells are
// ignored. read_cell gives a blank for them.
void write_cell(int row, int col, uint8_t ch, uint8_t attr);
void read_cell(int row, int col, uint8_t& ch, uint8_t& attr);

}  // namespace screen
