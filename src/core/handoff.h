// Taking over the program image from the front end.
#pragma once
#include <cstdint>

#include "core/object.h"

// The four blocks of the program image (linear-memory offsets): symbol records, line block,
// settings, literals. Converts them in place and runs the program; returns only if the
// executor returns normally.
void backend(uint32_t symbols, uint32_t lines, uint32_t settings, uint32_t literals);

// machine_proc code 65: the argument {symbols, lines, settings, literals}. Returns 1.
object backend_from_object(object arg);

// Decodes one value of the literal encoding at *p and advances *p past it.
object decode_literal(const uint8_t*& p);

// The conversion steps of backend, without running anything (tests use them on images
// they build): records, code blocks, literals, settings and the executor's start state.
void take_over_image(uint32_t symbols, uint32_t lines, uint32_t settings, uint32_t literals);
