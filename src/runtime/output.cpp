// Formatted output (first cut: plain routing to the standard streams).
#include "runtime/output.h"

#include <cstdarg>

#include "runtime/fatal.h"
#include "runtime/file_table.h"

void do_print(object, object) {}
void do_qprint(object, object) {}
void do_printf(object, object, object) {}
object do_sprintf(object, object) { return new_string(""); }
void do_puts(object, object) {}
void do_position(object, object) {}
void do_clear_screen() {}
void text_output(int dest, const char* text) {
  FILE* f = dest == 2 ? stderr : stdout;
  std::fputs(text, f);
}
int print_object(int, object, int32_t, int32_t, int col, bool) { return col; }
void dest_printf(int dest, const char* fmt, ...) {
  char buf[1040];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  text_output(dest, buf);
}
void set_error_file_stream(FILE*) {}
int screen_columns() { return 80; }
int screen_rows() { return 25; }
