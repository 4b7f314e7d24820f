#include "driver/driver_state.h"

int language = 1;
const char* const interpreter_version = "3.2.ru";
std::vector<std::string> saved_args;
std::vector<std::string> arguments;
int argument_count = 0;
std::string install_dir;
std::string err_file_name = "tx.err";
std::string src_name;
std::vector<std::string> file_name(1);
FILE* src_file = nullptr;
std::string main_path;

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
