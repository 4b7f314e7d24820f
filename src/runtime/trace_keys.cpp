// The trace display's key loop, the ? command with its line editor, and the executor's
// trace hooks.
#include <cstring>
#include <string>

#include "core/exec_services.h"
#include "core/exec_state.h"
#include "core/executor.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/output.h"
#include "runtime/trace_screen.h"
#include "runtime/trace_state.h"

namespace {

constexpr int BLACK = 0, BLUE = 1, YELLOW = 14;
// The 256 keeps these codes apart from characters: without it KEY_DOWN would be 80, the letter P.
constexpr int KEY_DOWN = 256 + 80, KEY_LEFT = 256 + 75, KEY_F1 = 256 + 59;
constexpr int kEditColumn = 16;

// Puts the trace display back after the program's screen was shown for F1.
void show_program_screen_until_key() {
  // The trace image has to be saved while it is still on the screen, before the program's screen
  // replaces it.
  save_trace_image();
  restore_program_screen_from_trace();
  int k;
  // Repeated F1 presses are swallowed, so the program's screen stays up until a different key or
  // the -1 of ended input arrives.
  do k = trace_wait_key();
  while (k == KEY_F1);
  show_trace_display_again();
}

// The ? command: reads a name on the prompt row and shows that variable in full.
void ask_for_variable() {
  const TraceGeometry& g = trace_shown_geometry();
  const int row = g.prompt_row;
  trace_goto(row, 1);
  trace_colours(BLACK, YELLOW);
  trace_text("variable name?");
  // The prompt is 14 characters long, so on 80 columns 66 blanks clear the rest of the row; a
  // narrower screen than the prompt gets no padding.
  trace_text(std::string(size_t(g.cols > 14 ? g.cols - 14 : 0), ' ').c_str());
  std::string typed;
  for (;;) {
    // The cursor column is derived from the text length, so typing and erasing need no separate
    // position: three typed characters put it at column 19.
    trace_goto(row, kEditColumn + int(typed.size()));
    console_flush();
    screen::flush();
    int k = trace_wait_key();
    // A negative key means no more input; it ends the entry like Enter, and whatever was typed so
    // far is still looked up.
    if (k == 13 || k == 10 || k < 0) break;
    if (k == 8 || k == KEY_LEFT) {
      if (typed.empty()) continue;
      typed.pop_back();
      trace_goto(row, kEditColumn + int(typed.size()));
      trace_text(" ");
    } else if (k >= 26 && k <= 127 && kEditColumn + int(typed.size()) < 79) {
      // The column test above stops the entry at 63 characters, the last one at column 78.
      char c[2] = {char(k), 0};
      trace_text(c);
      typed.push_back(char(k));
    }
  }
  size_t a = typed.find_first_not_of(" \t");
  std::string name = a == std::string::npos ? "" : typed.substr(a);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\n'))
    name.pop_back();
  if (name.empty()) {
    trace_clear_rows(row, row, BLUE);
    console_flush();
    return;
  }
  int file = current_traced_line > 0 ? line_entry(current_traced_line)->file_no : 1;
  SymRec* s = find_visible_symbol(trace_current_routine(), name.c_str(), file, sym_count);
  if (!s || s->mode != M_NORMAL || s->token != TOK_VARIABLE) {
    // Placed by the untrimmed text as it stands on the row: five typed characters fill columns 16
    // to 20 and the message starts at 23.
    trace_goto(row, int(typed.size()) + 18);
    trace_colours(BLACK, YELLOW);
    trace_text("- not defined at this point");
    console_flush();
    return;
  }
  trace_display_var(s, true);
}

// Returning lets the program run on, while F1, ? and unknown keys stay in the loop. Enter changes
// no trace state.
void key_loop(int32_t line) {
  for (;;) {
    screen::flush();
    int k = trace_wait_key();
    switch (k) {
      case 13:
      case 10:
        return;
      case KEY_DOWN:
        // Tracing goes off, but the line and call depth are kept as the stopping point, and unlike
        // q the trace display stays up.
        trace_on = false;
        trace_stop_line = line;
        trace_stop_depth = call_depth();
        return;
      case -1:   // no key can come any more: run on as after q
      case 'q':
        trace_on = false;
        restore_program_screen_from_trace();
        return;
      case 'Q':
        trace_on = false;
        // This is the one difference from q, which leaves trace_allowed as it was.
        trace_allowed = false;
        restore_program_screen_from_trace();
        return;
      case '!':
        run_fatal("program aborted");
      case KEY_F1:
        show_program_screen_until_key();
        break;
      case '?':
        ask_for_variable();
        break;
      default:
        break;
    }
  }
}

// The hooks show the display first when the program's screen is in use.
bool display_ready() {
  // Before a first line has been traced there is nothing to show, so the hooks do nothing.
  if (current_traced_line <= 0) return false;
  if (!trace_screen_showing) show_trace_display(current_traced_line);
  return true;
}

}  // namespace

int trace_wait_key() { return read_key(true); }

void svc_trace_step(int32_t line, bool skip_ended) {
  // After a skip the variable slots are brought up to date before the highlight moves and a key is
  // awaited.
  if (skip_ended) {
    if (!trace_screen_showing) show_trace_display(line);
    trace_refresh_slots();
  }
  if (!trace_screen_showing) show_trace_display(line);
  else move_trace_highlight(line);
  key_loop(line);
}

void svc_display_var(SymRec* var) {
  if (display_ready()) trace_display_var(var, false);
}

void svc_erase_private_names(SymRec* routine) {
  if (display_ready()) trace_erase_privates(routine);
}

void svc_erase_symbol(SymRec* var) {
  if (display_ready()) trace_erase_var(var);
}

void svc_update_globals() {
  if (!display_ready()) return;
  // A position outside every routine ends the run with status 1 before the slots are touched.
  if (!routine_of_address(exec_state.tpc)) {
    text_output(2, "Runtime error (Traceback unavailable)");
    run_exit(1);
  }
  trace_refresh_slots();
}
