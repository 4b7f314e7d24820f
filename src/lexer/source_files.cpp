// Placeholder; include handling lands shortly.
#include "lexer/source_files.h"

int32_t gline_number = 0;
int32_t current_file_no = 1;
int32_t file_start_sym = 0;
std::string new_include_name;
int32_t new_include_space = 0;
bool start_include = false;
std::vector<IncludeEntry> include_stack;
