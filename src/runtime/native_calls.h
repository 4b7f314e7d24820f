// Native routines of the program: machine code it wrote into the linear memory, and
// routines of shared libraries it opened, called through libffi with typed arguments.
//
// Type codes are kind * 0x1000000 + size in bytes. Kinds: 1 signed and 2 unsigned integer,
// 3 floating point, 6 and 7 an atom, 8 a sequence, 9 any object (the last four passed as the
// object word). For routines of shared libraries size 8 of kind 1 is a 64-bit integer and of
// kind 2 a host pointer (program addresses translated both ways); machine code in the
// linear memory takes every integer as a 32-bit value.
#pragma once
#include <cstdint>

#include "core/object.h"

object machine_define_routine(object args);   // 51: {library, target, arg types, result type}

// Makes the pages holding [addr, addr + n) of the linear memory (and the page after them)
// executable.
void make_code_executable(uint32_t addr, uint32_t n);

// The host's code for a program routine id, called with C conventions (code 52).
object machine_call_back(object x);
