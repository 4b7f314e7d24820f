// The command line as start-up saved it, shared by the driver and the `command_line` service.
#pragma once
#include <string>
#include <vector>

// First element doubled and interpreter options removed: (interpreter path, interpreter path,
// main file, program arguments...). Never changed after start-up; `command_line` of a running
// program is built from it.
extern std::vector<std::string> saved_args;
