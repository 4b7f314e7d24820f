/*
 * Holds the driver's process-wide settings and puts them back to start-up values, leaving
 * file_name with one empty entry so that the next name pushed gets index 1.
 */
#include "driver/driver_state.h"

#include "lexer/source_files.h"
#include "support/command_line.h"
#include "support/messages.h"

const char* const interpreter_version = "3.2.ru";
std::vector<std::string> arguments;
int argument_count = 0;
std::string err_file_name = "tx.err";

void reset_driver_state() {
  language = 1;
  saved_args.clear();
  arguments.clear();
  argument_count = 0;
  install_dir.clear();
  err_file_name = "tx.err";
  src_name.clear();
  file_name.assign(1, std::string());
  src_file = nullptr;
  main_path.clear();
}
