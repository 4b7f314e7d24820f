// Taking over the program image from the front end.
#pragma once
#include <cstdint>

// The four blocks of the program image (linear-memory offsets): symbol records, line block,
// settings, literals. Converts them in place and runs the program; returns only if the
// executor returns normally.
void backend(uint32_t symbols, uint32_t lines, uint32_t settings, uint32_t literals);
