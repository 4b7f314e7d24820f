#include "support/diagnostics.h"

#include <cstdio>
#include <unordered_set>

#include "lexer/options.h"
#include "platform/keyboard.h"
#include "lexer/scanner.h"
#include "lexer/source_files.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/file_table.h"
#include "support/host_text.h"
#include "support/messages.h"

std::string err_file_name = "tx.err";
std::vector<std::string> warning_list;
bool internal_error_raised = false;

namespace {

// A message given by its English text is shown in the chosen language.
std::string translated(const std::string& message) {
  const char* t = msg_by_english(message);
  return t ? std::string(t) : message;
}

const std::string& current_file_name() {
  static const std::string none;
  if (current_file_no < 1 || size_t(current_file_no) >= file_name.size()) return none;
  return file_name[current_file_no];
}

std::string location_text(const std::string& message) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", line_number);
  return current_file_name() + ":" + number + "\n" + message + "\n";
}

// The current source line and a caret under the last character the scanner consumed; tabs
// of the line are copied so that the caret lines up.
void show_source_line(std::FILE* f) {
  if (this_line.empty()) return;   // no source line read yet
  if (static_cast<unsigned char>(this_line[0]) == 26) screen_output(f, msg(MSG_END_OF_FILE));
  else screen_output(f, this_line);
  std::string pad;
  for (int32_t i = 1; i <= line_pos - 2; ++i)
    pad += (size_t(i) <= this_line.size() && this_line[i - 1] == '\t') ? '\t' : ' ';
  screen_output(f, pad + "^\n\n");
}

std::FILE* stream_of(int f) { return f == 1 ? stdout : stderr; }

}  // namespace

// The standard streams go through the console writer when they are a terminal; everything
// else receives the bytes unchanged.
void screen_output(std::FILE* f, const std::string& text) {
  if (f == stdout || f == stderr) {
    file_table_init();
    if ((f == stdout && stdout_is_console) || (f == stderr && stderr_is_console)) {
      console_write(text.c_str());
      console_flush();
      return;
    }
  }
  if (f == stderr) std::fflush(stdout);
  if (f == stdout || f == stderr) write_people_text(f, text.data(), text.size());
  else std::fwrite(text.data(), 1, text.size(), f);
  if (f == stderr) std::fflush(stderr);
}

void screen_output(int f, const std::string& text) { screen_output(stream_of(f), text); }

void add_warning(const std::string& message) {
  if (!options.warning) return;
  // The texts recorded so far, for a look-up that stays quick with many warnings (a program
  // of 300000 unused variables); made again when the list was changed by other means.
  static std::unordered_set<std::string> recorded;
  if (recorded.size() != warning_list.size())
    recorded = std::unordered_set<std::string>(warning_list.begin(), warning_list.end());
  std::string text = msg_format(MSG_WARNING, translated(message).c_str());
  if (recorded.insert(text).second) warning_list.push_back(std::move(text));
}

int show_warnings(std::FILE* f) {
  for (const std::string& w : warning_list) screen_output(f, w);
  return int(warning_list.size());
}

int show_warnings(int f) {
  if (f != 0) return show_warnings(stream_of(f));
  const int n = int(warning_list.size());
  for (int i = 1; i <= n; ++i) {
    screen_output(stderr, warning_list[i - 1]);
    if (i % 20 == 0 && prompt_may_wait(2)) {
      screen_output(stderr, "\nPress Enter to continue, q to quit\n\n");
      if (std::getc(stdin) == 'q') break;
    }
  }
  return n;
}

void cleanup(int status) {
  show_warnings(0);
  run_exit(status);
}

void compile_error(const std::string& message) {
  const std::string text = location_text(translated(message));
  const std::string& report = err_file_name.empty() ? std::string("tx.err") : err_file_name;
  // The message is shown first, so that it is seen even when the report cannot be written.
  screen_output(stderr, text);
  show_source_line(stderr);
  std::FILE* f = open_report_file(report.c_str());
  if (f) {
    screen_output(f, text);
    show_source_line(f);
    show_warnings(f);
    screen_output(f, "\n");
  }
  if (!f || std::fclose(f) != 0) {   // not created, or not written (a full disk)
    screen_output(stderr, std::string(msg(MSG_CANT_CREATE_ERR)) + report + "\n");
    run_exit(1);
  }
  cleanup(1);
}

void internal_error(const std::string& message) {
  internal_error_raised = true;
  screen_output(stderr, msg_format(MSG_INTERNAL_ERROR, current_file_name().c_str(), line_number,
                                   translated(message).c_str()));
  if (prompt_may_wait(2)) {
    screen_output(stderr, msg(MSG_PRESS_ENTER));
    std::getc(stdin);
  }
  run_fatal("divide by 0");
}
