// Conversions between sequences of character codes and byte strings for the run-time services.
#pragma once
#include <string>

#include "core/object.h"

// The low 8 bits of each element; an element that is a sequence is fatal with
// "sequence found inside character string". An atom gives its one character.
std::string seq_to_bytes(object s);

// A new sequence (ref 1) of the bytes 0..255.
object bytes_to_seq(const std::string& bytes);

// An integer when the value fits the integer range, else a double.
object int_or_atom(double v);
