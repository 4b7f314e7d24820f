// Text output routing and the IL output services print, ?, puts, position, clear_screen.
#include "runtime/output.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "core/char_code.h"
#include "core/exec_services.h"
#include "platform/screen_image.h"
#include "platform/terminal.h"
#include "platform/text_screen.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/file_table.h"
#include "runtime/pretty_print.h"
#include "support/host_text.h"

namespace {

// One buffer serves all DEST_STRING output: text_output appends to it until string_target_take
// empties it, so two strings cannot be built at the same time.
std::string string_target;
// While this is null, text sent to DEST_ERRFILE is dropped.
FILE* error_file = nullptr;

void restore_program_screen() {
  if (trace_screen_showing && restore_screen_hook) restore_screen_hook();
}

// Opens a console batch for one output call when the text goes to the screen.
struct Batch {
  // Decided once, so that the destructor ends a batch exactly when the constructor began one.
  bool on;
  explicit Batch(int dest) : on(dest_is_console(dest)) {
    if (on) console_begin_batch();
  }
  ~Batch() {
    if (on) console_end_batch();
  }
};

// A character of a string taken from an element: low 8 bits; sequences are fatal.
int char_of(object e) {
  // Keeps the low byte: 321 gives 65, and -1 gives 255.
  if (IS_INT(e)) return e & 0xFF;
  if (IS_SEQ(e)) run_fatal("sequence found inside character string");
  return char_code(atom_value(e));
}

}  // namespace

bool dest_is_console(int dest) {
  if (dest == DEST_CONSOLE) return true;
  if (dest == 1) return stdout_is_console;
  if (dest == 2) return stderr_is_console;
  return false;
}

void text_output(int dest, const char* text) {
  // Cases that return have delivered the text completely; those that break go on to the file table
  // below.
  switch (dest) {
    case DEST_STRING:
      string_target.append(text);
      return;
    case DEST_CONSOLE:
      console_write(text);
      return;
    case DEST_ERRFILE:
      if (error_file) std::fputs(text, error_file);
      return;
    case 1:
    case 2:
      restore_program_screen();
      if (dest_is_console(dest)) {
        console_write(text);
        return;
      }
      // Redirected standard output leaves the screen alone (so pixels and the cursor are
      // the program's). Without any terminal, a run that asked for a screenshot keeps its
      // standard output on the (unseen) screen as well, so the picture shows the text.
      if (dest == 1 && term::screen_fd() < 0 && screen_image::requested()) console_write(text);
      // Not a return: after the copy for the screen, the text is still written to standard output.
      break;
    default:
      if (con_file_opened) restore_program_screen();
      break;
  }
  // The range test must come before the index is used. Text for an entry without an open stream is
  // dropped silently.
  if (dest < 0 || dest >= kMaxFiles || !file_table[dest].fp) return;
  // Standard error shows after what standard output already holds (both may be one file).
  if (dest == 2 && file_table[1].fp) std::fflush(file_table[1].fp);
  if (dest <= 2) write_people_text(file_table[dest].fp, text, std::strlen(text));
  else std::fputs(text, file_table[dest].fp);
  check_write(dest, file_table[dest].fp);
}

int int_text(int32_t v, char* out) {
  char b[12];
  char* p = b + sizeof b;
  // Negating as unsigned also works for the smallest value: -2147483648 becomes 2147483648, which
  // a signed negation could not hold. Digits are then made from the last to the first, and the do
  // loop gives zero its one digit.
  uint32_t u = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
  do *--p = char('0' + u % 10); while (u /= 10);
  if (v < 0) *--p = '-';
  int n = int(b + sizeof b - p);
  std::memcpy(out, p, size_t(n));
  out[n] = 0;
  return n;
}

void text_output_char(int dest, int ch) {
  // A zero character makes this an empty text, which is why it writes nothing.
  char b[2] = {char(ch), 0};
  text_output(dest, b);
}

void dest_printf(int dest, const char* fmt, ...) {
  char buf[1040];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // n is the full length without the final zero, so up to 1039 characters fit in buf.
  if (n < int(sizeof buf)) {
    text_output(dest, buf);
    return;
  }
  std::string big(size_t(n) + 1, '\0');
  // The first vsnprintf used up the argument list, so it has to be started again for the second
  // pass.
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  text_output(dest, big.c_str());
}

void set_error_file_stream(FILE* f) { error_file = f; }

void string_target_reset() { string_target.clear(); }

object string_target_take() {
  // The length is passed along, so the sequence does not depend on a closing zero.
  object s = new_string(string_target.data(), uint32_t(string_target.size()));
  string_target.clear();
  // Clearing keeps the memory for the next call; after an unusually long text, above 65536 bytes,
  // it is given back.
  if (string_target.capacity() > 65536) string_target.shrink_to_fit();
  return s;
}

int screen_columns() { return screen::cols(); }
int screen_rows() { return screen::rows(); }

void svc_print(object file, object x) {
  int dest = file_for_output(file);
  Batch batch(dest);
  // The huge line budget and width keep the output on one line, and pretty is off, so nested
  // sequences are not broken up.
  PrintState ps{dest, 0, 2147483647, 2147483647, 0, 0, false, false};
  render_object(ps, x);
}

void svc_qprint(object file, object x) {
  int dest = file_for_output(file);
  Batch batch(dest);
  // On an 80-column screen the width is 72. finish_element asks for 6 more columns after a comma,
  // so a new line starts once the column is past 66.
  PrintState ps{dest, 0, 2147483647, screen_columns() - 8, 0, 0, true, false};
  render_object(ps, x);
  text_output(dest, "\n");
}

void svc_puts(object file, object x) {
  int dest = file_for_output(file);
  bool through_text = dest <= 2;   // console, standard output and standard error
  if (!IS_SEQ(x)) {
    // Converted before anything is written, so a bad element ends the run with no output from this
    // call.
    int ch = char_of(x);
    if (through_text) {
      text_output_char(dest, ch);
    } else {
      if (con_file_opened) restore_program_screen();
      // Files take the byte directly, so a zero is written too; the text route would leave it out.
      std::fputc(ch, file_table[dest].fp);
      check_write(dest, file_table[dest].fp);
    }
    return;
  }
  SeqBlock* s = SEQ_PTR(x);
  // Returns before a batch is opened, as there is nothing to show.
  if (s->length == 0) return;
  Batch batch(dest);
  constexpr int kChunk = 1039;
  char buf[kChunk + 1];
  object* e = elems(s);
  for (int32_t i = 1; i <= s->length;) {
    int n = 0;
    // A long sequence goes out in pieces: 2500 characters make 1039, 1039 and 422. A nested
    // sequence is fatal when it is reached, by which time earlier pieces have been written.
    for (; n < kChunk && i <= s->length; n++, i++) buf[n] = char(char_of(e[i]));
    buf[n] = 0;
    if (through_text) {
      text_output(dest, buf);
    } else {
      if (con_file_opened) restore_program_screen();
      // Written by count and not as text, so zero bytes inside the piece reach the file.
      std::fwrite(buf, 1, size_t(n), file_table[dest].fp);
      check_write(dest, file_table[dest].fp);
    }
  }
}

void svc_position(object line, object col) {
  if (IS_SEQ(line)) run_fatal("first argument of position() is not an atom");
  if (IS_SEQ(col)) run_fatal("second argument of position() is not an atom");
  double l = atom_value(line), c = atom_value(col);
  int li = l > -2147483648.0 && l < 2147483648.0 ? int(l) : int(0x80000000u);
  int ci = c > -2147483648.0 && c < 2147483648.0 ? int(c) : int(0x80000000u);
  restore_program_screen();
  if (li < 1 || li > screen::rows() || ci < 1 || ci > screen::cols())
    run_fatal("attempt to move cursor off the screen to line %d, column %d", li, ci);
  // Pending console text has to go out first, while the cursor is still at its old place.
  console_flush();
  screen::set_position(li, ci);
  // The console writer keeps its own column, which must follow the cursor.
  console_set_column(ci);
  screen::flush();
}

void svc_clear_screen() {
  restore_program_screen();
  // Flushed before clearing, so that earlier text does not turn up on the empty screen.
  console_flush();
  screen::clear();
  console_set_column(1);
  screen::flush();
}

