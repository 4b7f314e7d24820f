// The profile report "tx.pro": one line per profiled source line, its count or its share of
// the time samples in the margin.
#include <cstdio>

#include "core/exec_state.h"
#include "runtime/output.h"
#include "runtime/profile.h"
#include "support/host_text.h"

namespace {

constexpr char kEndOfFile = 26;      // the text of the line that ends a file
constexpr char kEndOfFileMark = 17;  // what the report shows for it

void write_lines(std::FILE* f, int32_t total) {
  // The last entry is the main file's end; it has no report line.
  for (int32_t n = 1; n < line_count; ++n) {
    const LineEntry* e = line_entry(n);
    if (!(e->options & (LINE_TIME | LINE_COUNT)) || !e->text) continue;
    const char* text = line_text(n);
    uint32_t count = *line_counter(n);
    if (text[0] == kEndOfFile)
      std::fprintf(f, "       |%c\n", kEndOfFileMark);
    else if (count == 0)
      std::fprintf(f, "       |%s\n", text);
    else if (e->options & LINE_TIME)
      std::fprintf(f, "%6.2f |%s\n", double(count) * 100.0 / double(total), text);
    else
      std::fprintf(f, "%6ld |%s\n", long(count), text);
  }
}

}  // namespace

void write_profile_report() {
  // Once per run, also when Control-C comes while the report is being written.
  static bool written = false;
  if (written) return;
  written = true;
  std::FILE* f = open_report_file("tx.pro");
  if (!f) {
    text_output(2, "can't open tx.pro\n");
    return;
  }
  text_output(2, "\nWriting profile results to tx.pro ...\n");
  int32_t total = 0;
  if (profile_time_requested) {
    ProfileSamples s = profile_samples();
    total = count_profile_samples();
    clear_profile_samples();
    std::fprintf(f, "-- Time profile based on %d samples.\n", int(total));
    if (s.full) std::fputs("-- Sample buffer overflowed - increase size!\n", f);
    std::fputs("-- Left margin shows the percentage of total execution time\n", f);
    std::fputs("-- consumed by the statement(s) on that line.\n\n", f);
  } else {
    std::fputs("-- Execution-count profile.\n", f);
    std::fputs("-- Left margin shows the exact number of times that\n", f);
    std::fputs("-- the statement(s) on that line were executed.\n\n", f);
  }
  write_lines(f, total);
  std::fputs("\n", f);
  std::fclose(f);
}
