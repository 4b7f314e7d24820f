// Placeholder; the scanner lands shortly.
#include "lexer/scanner.h"

std::string this_line = "\n";
int32_t line_pos = 1;
int32_t line_number = 0;
int32_t char_class[256];
bool id_char[256];
