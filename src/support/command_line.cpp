/*
 * Defines the one shared list of saved arguments, initially empty.
 */
#include "support/command_line.h"

std::vector<std::string> saved_args;
