// The object printer behind print, ? and the variable dumps of the error report and
// the trace screen.
#include "runtime/pretty_print.h"

#include <cstdio>
#include <vector>

#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "platform/text_screen.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/output.h"

namespace {

void write(PrintState& ps, const char* text, int len) {
  text_output(ps.dest, text);
  ps.column += len;
}

void spaces(PrintState& ps, int64_t n) {
  static const char kBlank[] = "                                ";
  while (n > 0) {
    int k = n > 32 ? 32 : int(n);
    text_output(ps.dest, kBlank + 32 - k);
    ps.column += k;
    n -= k;
  }
}

bool paging(const PrintState& ps) { return ps.dest == DEST_CONSOLE && ps.pretty; }

// Waits for the user on the console; elsewhere the output is cut off with "...".
void page_prompt(PrintState& ps) {
  if (!paging(ps) || (!wait_key_hook && !prompt_may_wait(term::screen_fd()))) {
    text_output(ps.dest, "...");
    ps.column = -1;
    return;
  }
  text_output(ps.dest, "\n");
  text_output(ps.dest, "* Press Enter to continue, or q to quit\n");
  text_output(ps.dest, "\n");
  console_flush();
  int key = wait_key_hook ? wait_key_hook() : read_key(true);
  if (key == 'q' || key == 'Q') {
    ps.column = -1;
    return;
  }
  // The screen being paged is the one showing (perhaps the trace screen): clear it as it is.
  console_flush();
  screen::clear();
  console_set_column(1);
  int64_t col = ps.column;
  ps.column = 0;
  spaces(ps, col);
  ps.line_budget = screen_rows() - 5;
}

void line_check(PrintState& ps, int k) {
  if (ps.line_budget == 0 || ps.column + k <= ps.width) return;
  ps.column = 0;
  ps.line_budget--;
  if (paging(ps)) {
    text_output(ps.dest, "\n");
    if (ps.line_budget == 0) page_prompt(ps);
  } else if (ps.line_budget == 0) {
    text_output(ps.dest, "...");
    ps.column = -1;
  } else {
    text_output(ps.dest, "\n");
  }
}

void element_line(PrintState& ps) {
  if (ps.column > 0) {
    text_output(ps.dest, "\n");
    ps.column = 0;
  }
  spaces(ps, 2 * int64_t(ps.depth) + ps.left_margin);
  if (ps.line_budget <= 0 || --ps.line_budget == 0) page_prompt(ps);
}

void show_char(PrintState& ps, int ch) {
  if (ps.dest == DEST_CONSOLE && screen::color_display()) {
    char b[2] = {char(ch == ' ' ? 254 : ch), 0};
    console_set_color(13);
    text_output(ps.dest, b);
    console_set_color(15);
    ps.column += 1;
  } else {
    char b[4] = {'\'', char(ch), '\'', 0};
    write(ps, b, 3);
  }
}

void render_atom(PrintState& ps, object x) {
  char buf[40];
  if (IS_INT(x)) {
    int n = int_text(x, buf);
    write(ps, buf, n);
    if (ps.show_chars && x >= 32 && x <= 127) show_char(ps, x);
    return;
  }
  if (x == NOVALUE) {   // never a value; shown rather than read as a double
    write(ps, "<no value>", 10);
    return;
  }
  int n = std::snprintf(buf, sizeof buf, "%.10g", atom_value(x));
  write(ps, buf, n);
}

// A sequence being rendered: its block, the element to render next, its break flag.
struct Frame {
  SeqBlock* s;
  int32_t i;
  bool brk;
};

enum class Opened { STOPPED, PUSHED, DONE };

// Starts a sequence: "{" and, for a non-empty one, a frame for its elements.
Opened open_sequence(PrintState& ps, object x, std::vector<Frame>& st) {
  line_check(ps, 1);
  if (ps.column == -1) return Opened::STOPPED;
  SeqBlock* s = SEQ_PTR(x);
  object* e = elems(s);
  bool brk = false;
  if (ps.pretty)
    for (int32_t i = 1; i <= s->length && !brk; i++)
      brk = IS_SEQ(e[i]) && SEQ_PTR(e[i])->length >= 1;
  write(ps, "{", 1);
  if (s->length > 0) {
    ps.depth++;
    st.push_back({s, 1, brk});
    return Opened::PUSHED;
  }
  write(ps, "}", 1);
  return Opened::DONE;
}

// After the element at the top frame's position has been rendered: the comma and the
// line check, or the closing brace of every sequence that this element completed.
// False when output has stopped.
bool finish_element(PrintState& ps, std::vector<Frame>& st) {
  for (;;) {
    if (ps.column == -1) return false;
    Frame& f = st.back();
    if (f.i < f.s->length) {
      write(ps, ",", 1);
      line_check(ps, 6);
      if (ps.column == -1) return false;
      f.i++;
      return true;
    }
    ps.depth--;
    bool brk = f.brk;
    st.pop_back();
    if (brk) element_line(ps);
    if (ps.column == -1) return false;
    write(ps, "}", 1);
    if (st.empty()) return true;
  }
}

}  // namespace

// Sequences are walked with an explicit stack, so that any depth of nesting prints.
void render_object(PrintState& ps, object x) {
  if (ps.line_budget == 0) return;
  if (!IS_SEQ(x)) {
    render_atom(ps, x);
    return;
  }
  std::vector<Frame> st;
  if (open_sequence(ps, x, st) != Opened::PUSHED) return;
  while (!st.empty()) {
    Frame f = st.back();
    if (f.brk) {
      element_line(ps);
      if (ps.column == -1) return;
    }
    object e = elems(f.s)[f.i];
    if (ps.line_budget != 0) {
      if (IS_SEQ(e)) {
        Opened o = open_sequence(ps, e, st);
        if (o == Opened::STOPPED) return;
        if (o == Opened::PUSHED) continue;
      } else {
        render_atom(ps, e);
      }
    }
    if (!finish_element(ps, st)) return;
  }
}

int print_object(int dest, object x, int32_t line_budget, int32_t width, int col, bool pretty) {
  PrintState ps{dest, col, line_budget, width, 0, col + 1, pretty, dest != 2};
  render_object(ps, x);
  return int(ps.column);
}
