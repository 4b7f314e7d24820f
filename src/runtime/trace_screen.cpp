// The trace display: switching screens, the source window and the line painter.
#include "runtime/trace_screen.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/exec_state.h"
#include "platform/text_screen.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/trace_slots.h"
#include "runtime/trace_state.h"

namespace {

constexpr int BLUE = 1, GREEN = 2, CYAN = 3, RED = 4, MAGENTA = 5, BROWN = 6, GREY = 7;
constexpr int LIGHT_GREEN = 10, YELLOW = 14, WHITE = 15;
constexpr uint8_t S_PREDEFINED = 7, S_KEYWORD = 8;

// These are the values trace_geometry(25, 80) gives. show_trace_display replaces them with the
// real size of the screen before it draws.
TraceGeometry geo{25, 80, 4, 4, 16, 19, 21};
screen::Image program_image;
int program_column = 1;
screen::Image trace_image;
int trace_column = 1;
bool first_show = true;

// 0 means that no window has been drawn, which makes move_trace_highlight draw a whole one.
int32_t window_line = 0;     // the line shown as current
int window_row = 0;          // its screen row
int32_t window_first = 1;    // the first line shown
// The file number whose name the header row shows; -1 matches no file, so the first window writes
// the header.
int header_file = -1;

std::unordered_set<std::string> reserved_words, builtin_names;

// Sorts the names of the symbol table into the two sets the painter looks words up in. It runs
// once, at the first show, so names entered later would not be coloured.
void build_classes() {
  for (int32_t i = 1; i <= sym_count; i++) {
    const SymRec* s = sym_at(i);
    if (!s->name || (s->scope != S_KEYWORD && s->scope != S_PREDEFINED)) continue;
    (s->scope == S_KEYWORD ? reserved_words : builtin_names).insert(at<const char>(s->name));
  }
}

const char* without_directory(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

const char* file_of_line(int32_t line) {
  const LineEntry* e = line_entry(line);
  if (e->file_no < file_names.size() && file_names[e->file_no]) return file_names[e->file_no];
  return "";
}

// Character classes of the painter.
enum { C_DIGIT = 1, C_OTHER = 2, C_LETTER = 3, C_BRACKET = 4, C_QUOTE = 5, C_MINUS = 6,
       C_BLANK = 7, C_END = 8 };

int char_class(uint8_t c) {
  if (c == 0) return C_END;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return C_LETTER;
  // Cyrillic letters of code page 866, so that Russian names are words too.
  if ((c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF7)) return C_LETTER;
  if (c >= '0' && c <= '9') return C_DIGIT;
  if (c == '-') return C_MINUS;
  if (c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}') return C_BRACKET;
  if (c == '\'' || c == '"') return C_QUOTE;
  if (c == ' ' || c == '\t' || c == '\n') return C_BLANK;
  return C_OTHER;
}

// Sets the text colour only, so the background chosen by paint_line runs on under every piece.
void run(const std::string& text, int colour) {
  console_set_color(colour);
  trace_text(text.c_str());
}

// Writes one source row in runs of colour.
void paint_colours(const char* src, bool current) {
  // Indexed by bracket depth; entry 0 serves a closing bracket that has no opening one in the row.
  static const int kDepthColours[] = {0, YELLOW, WHITE, 9, 12, 11, LIGHT_GREEN};
  // At most 199 bytes of a source line are painted.
  std::string row(src, strnlen(src, 199));
  size_t i = 0, n = row.size();
  int depth = 0;
  // Blanks join the piece before them, as they show no text colour and need no run of their own.
  auto blanks = [&](std::string& piece) {
    while (i < n && (row[i] == ' ' || row[i] == '\t')) piece.push_back(row[i++]);
  };
  while (i < n) {
    uint8_t c = uint8_t(row[i]);
    int cls = char_class(c);
    std::string piece;
    int colour = 0;
    if (cls == C_LETTER) {
      while (i < n && (char_class(uint8_t(row[i])) == C_LETTER ||
                       char_class(uint8_t(row[i])) == C_DIGIT))
        piece.push_back(row[i++]);
      colour = reserved_words.count(piece) ? BLUE : builtin_names.count(piece) ? MAGENTA : 0;
    } else if (cls == C_QUOTE) {
      piece.push_back(row[i++]);
      // Ends at the same kind of quote that opened the string. A backslash takes the next
      // character along, so \" does not end it, and an unclosed string colours the rest of the
      // row.
      while (i < n && uint8_t(row[i]) != c) {
        if (row[i] == '\\' && i + 1 < n) piece.push_back(row[i++]);
        piece.push_back(row[i++]);
      }
      if (i < n) piece.push_back(row[i++]);
      colour = current ? LIGHT_GREEN : GREEN;
    } else if (cls == C_MINUS && i + 1 < n && row[i + 1] == '-') {
      piece = row.substr(i);
      i = n;
      colour = RED;
    } else if (cls == C_BRACKET) {
      // Depth rises before the colour is chosen for an opening bracket and falls after it for a
      // closing one, so both of a pair match: in "(a[1])" the round ones get entry 1 and the
      // square ones entry 2. Deeper than 6 falls back to colour 0.
      bool opening = c == '(' || c == '[' || c == '{';
      if (opening) depth++;
      colour = depth >= 0 && depth <= 6 ? kDepthColours[depth] : 0;
      if (!opening) depth--;
      piece.push_back(row[i++]);
    } else {
      piece.push_back(row[i++]);
      // A minus is in neither class, so the piece stops before it and the comment test above sees
      // both dashes: "3+4--x" gives "3+4" and then "--x".
      while (i < n && (char_class(uint8_t(row[i])) == C_DIGIT ||
                       char_class(uint8_t(row[i])) == C_OTHER) && cls != C_MINUS)
        piece.push_back(row[i++]);
    }
    blanks(piece);
    run(piece, colour);
  }
}

// Line painter: prefix, then the text in colours (trace level 1) or in one colour.
void paint_line(int32_t line, bool current) {
  int bg = current ? CYAN : GREY;
  trace_colours(WHITE, bg);
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, current ? "%5u==>" : "%5u:  ",
                unsigned(line_entry(line)->line));
  trace_text(prefix);
  const char* text = line_text(line);
  if (uint8_t(text[0]) == 26) {
    trace_text("\x11");
  } else if (colour_trace && screen::color_display()) {
    paint_colours(text, current);
  } else {
    trace_text(text);
  }
  trace_text("\n");
}

// Draws the source window around `line`; `full` also redraws the header and the variable
// area.
void draw_window(int32_t line, bool full) {
  const int H = geo.source_rows;
  trace_colours(WHITE, GREY);
  trace_clear_rows(2, H + 1, GREY);
  if (full) {
    // The variable area is blanked here, so the slots must forget what was drawn; otherwise a
    // later update would write a value without its name. The caller redraws the slots.
    trace_clear_rows(H + 2, geo.rows, BLUE);
    trace_slots_forget_drawn();
  }
  int32_t first;
  if (line < H) first = 1;
  else if (line > line_count - H) first = line_count - H + 1 > 1 ? line_count - H + 1 : 1;
  else first = line - H / 2;
  int file = line_entry(line)->file_no;
  if (full || file != header_file) {
    trace_goto(1, 1);
    trace_colours(WHITE, BROWN);
    char head[128];
    std::snprintf(head, sizeof head, " %.20s  F1=main  F2=trace  Enter  down-arrow  ?  q  Q  !",
                  without_directory(file_of_line(line)));
    trace_text(head);
    std::string pad(size_t(geo.cols > 40 ? geo.cols - 40 : 0), ' ');
    trace_text((pad + " \n").c_str());
    header_file = file;
  }
  int row = 2;
  for (int32_t i = first; i <= line_count && row <= H + 1; i++, row++) {
    trace_goto(row, 1);
    // A line without LINE_TRACE keeps its row but leaves it blank, so rows and line numbers stay
    // in step, which move_trace_highlight relies on.
    if (line_entry(i)->options & LINE_TRACE) paint_line(i, i == line);
    if (i == line) window_row = row;
  }
  window_first = first;
  window_line = line;
}

}  // namespace

// From top to bottom: the header in row 1, the source in rows 2..H+1, the prompt in row H+2 and
// the variables in the V rows below. For 50 rows and 132 columns V is capped at 7 and K is 6, so
// there are 42 slots, 41 source rows, the prompt in row 43 and variables in rows 44..50.
TraceGeometry trace_geometry(int rows, int cols) {
  TraceGeometry g;
  g.rows = rows;
  g.cols = cols;
  g.var_rows = (rows - 1) / 6 > 7 ? 7 : (rows - 1) / 6;
  g.var_cols = cols / 20 > 6 ? 6 : cols / 20;
  g.slots = g.var_rows * g.var_cols;
  g.source_rows = rows - g.var_rows - 2;
  g.prompt_row = g.source_rows + 2;
  return g;
}

const TraceGeometry& trace_shown_geometry() { return geo; }

// Pending text is flushed first so that it lands at the old position; the console's own column
// count is then brought in line with the cursor.
void trace_goto(int row, int col) {
  console_flush();
  screen::set_position(row, col);
  console_set_column(col);
}

// The flush lets text already written keep its old colours. Without a colour display each request
// becomes 7 on 0.
void trace_colours(int text, int background) {
  console_flush();
  if (!screen::color_display()) text = 7, background = 0;
  screen::set_text_color(text);
  screen::set_background_color(background);
}

void trace_text(const char* s) { console_write(s); }

// Writes the cells directly, with the background in the high four bits of the attribute. Callers
// place the cursor before clearing and paint afterwards without moving it again.
void trace_clear_rows(int top, int bottom, int background) {
  console_flush();
  if (!screen::color_display()) background = 0;
  uint8_t attr = uint8_t(background << 4 | screen::text_color());
  for (int r = top; r <= bottom && r <= screen::rows(); r++)
    for (int c = 1; c <= screen::cols(); c++) screen::write_cell(r, c, ' ', attr);
}

SymRec* trace_current_routine() {
  SymRec* r = routine_of_address(exec_state.tpc);
  return r ? r : toplevel_routine;
}

// Does nothing when the display is already up; move_trace_highlight serves that case. Pending
// program output is flushed before the save so that it belongs to the program's image, and the
// save comes before the switch to the second screen.
void show_trace_display(int32_t line) {
  if (trace_screen_showing) return;
  console_flush();
  screen::save(program_image);
  program_column = console_column();
  screen::use_second_screen(true);
  console_set_column(trace_column);
  // Must precede the slot calls below, which take their number of slots from geo.
  geo = trace_geometry(screen::rows(), screen::cols());
  console_set_wrap(false);
  if (first_show) {
    first_show = false;
    trace_slots_reset();
    build_classes();
  }
  trace_screen_showing = true;
  // From here on the program's screen can be brought back through the hook, whoever needs it.
  restore_screen_hook = restore_program_screen_from_trace;
  draw_window(line, true);
  // The full window drawing has blanked the variable area and marked the slots undrawn, so each
  // group is written again with its name.
  trace_slots_redraw();
  console_flush();
}

void move_trace_highlight(int32_t line) {
  int row = window_row + (line - window_line);
  if (window_line == 0 || row <= 2 || row >= geo.source_rows + 1) {
    draw_window(line, false);
  } else {
    // The old line is repainted without the highlight, but only if it is a traced line; the row of
    // any other line must stay blank.
    if (window_line >= 1 && window_line <= line_count &&
        (line_entry(window_line)->options & LINE_TRACE)) {
      trace_goto(window_row, 1);
      trace_clear_rows(window_row, window_row, GREY);
      paint_line(window_line, false);
    }
    trace_goto(row, 1);
    trace_clear_rows(row, row, GREY);
    paint_line(line, true);
    window_line = line;
    window_row = row;
  }
  console_flush();
}

// Keeps no image of the trace display: show_trace_display draws it afresh, and a caller that wants
// show_trace_display_again must call save_trace_image first.
void restore_program_screen_from_trace() {
  if (!trace_screen_showing) return;
  console_flush();
  trace_column = console_column();
  screen::use_second_screen(false);
  screen::load(program_image);
  // The trace display turned wrapping off, so the program's own setting is taken from its saved
  // image.
  console_set_wrap(program_image.state.wrap);
  console_set_column(program_column);
  trace_screen_showing = false;
  screen::flush();
}

void save_trace_image() {
  console_flush();
  screen::save(trace_image);
  trace_column = console_column();
}

void load_trace_image() {
  screen::load(trace_image);
  console_set_wrap(false);
  console_set_column(trace_column);
  screen::flush();
}

// Unlike show_trace_display this neither measures the screen nor redraws the window or slots; it
// relies on the image of the last save_trace_image.
void show_trace_display_again() {
  if (trace_screen_showing) return;
  console_flush();
  screen::save(program_image);
  program_column = console_column();
  screen::use_second_screen(true);
  trace_screen_showing = true;
  restore_screen_hook = restore_program_screen_from_trace;
  load_trace_image();
}
