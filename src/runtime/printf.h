// printf and sprintf: one formatter writing to a destination (a file, or the sprintf
// buffer).
#pragma once
#include "core/object.h"

// Formats `values` by `format` to the destination; `is_sprintf` selects the wording of
// the "not enough values" error.
void format_output(int dest, object format, object values, bool is_sprintf);
