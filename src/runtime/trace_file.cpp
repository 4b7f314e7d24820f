// "ctrace.out": fixed-width lines so that the end block can be overwritten in place.
#include "runtime/trace_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/exec_services.h"
#include "core/exec_state.h"
#include "runtime/fatal.h"
#include "support/host_text.h"

namespace {

constexpr int kLineBytes = 79;       // 77 characters, carriage return, newline
constexpr int kEndBlockLines = 5;
constexpr int kWrapAfter = 500;      // lines between two returns to the start of the file

FILE* trace_fp = nullptr;
bool open_failed = false;
int lines_since_wrap = 0;

// Every line of the file goes through here, so every line has the same width.
void put_line(const char* text) { std::fprintf(trace_fp, "%-77.77s\r\n", text); }

const char* without_directory(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

}  // namespace

void trace_file_write(const char* text) {
  if (!trace_fp) {
    if (open_failed) return;
    trace_fp = std::fopen("ctrace.out", "wb");
    if (!trace_fp) {
      open_failed = true;
      return;
    }
    // The records are rewritten in place, so they stay code page 866 while the program runs;
    // people read the finished file in their own character set.
    static std::string converted_at_exit;
    if (converted_at_exit.empty() && people_text_utf8()) {
      char dir[4096];
      converted_at_exit = std::string(getcwd(dir, sizeof dir) ? dir : ".") + "/ctrace.out";
      std::atexit([] {
        if (trace_fp) std::fflush(trace_fp);
        convert_report_file(converted_at_exit.c_str());
      });
    }
  }
  if (++lines_since_wrap == kWrapAfter) {
    // Blank the marker where it stands and go on at the top: the newest lines are then at
    // the start, older ones after the end block.
    lines_since_wrap = 0;
    put_line("");
    put_line("               ");
    std::fflush(trace_fp);
    std::fseek(trace_fp, 0, SEEK_SET);
  }
  put_line(text);
  put_line("");
  put_line("=== THE END ===");
  put_line("");
  put_line("");
  put_line("");
  std::fflush(trace_fp);
  std::fseek(trace_fp, -long(kEndBlockLines * kLineBytes), SEEK_CUR);
  set_last_trace_file_line(text);
}

void svc_trace_file_line(int32_t line) {
  const LineEntry* e = line_entry(line);
  const char* file = "";
  if (e->file_no < file_names.size() && file_names[e->file_no]) file = file_names[e->file_no];
  char text[20 + 1 + 11 + 1 + 80 + 1];
  std::snprintf(text, sizeof text, "%.20s:%d\t%.80s", without_directory(file), int(e->line),
                line_text(line));
  trace_file_write(text);
}

void trace_file_reset() {
  if (trace_fp) std::fclose(trace_fp);
  trace_fp = nullptr;
  open_failed = false;
  lines_since_wrap = 0;
}
