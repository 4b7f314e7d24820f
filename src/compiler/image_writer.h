// Lays the compiled program out in linear memory (symbol records, code blocks, line tables,
// line block, settings block, literal block) for the execution core.
#pragma once
#include <cstdint>
#include <vector>

#include "core/object.h"

struct ProgramImage {
  uint32_t symbols = 0, lines = 0, settings = 0, literals = 0;
};

// Builds the four blocks from the front-end tables.
ProgramImage write_program_image();

// Appends the shortest byte encoding of x to out (integers, doubles, nested sequences).
void encode_literal(object x, std::vector<uint8_t>& out);
