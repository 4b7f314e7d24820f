// The body shared by the run targets: generate the program from the input, run it in a
// child, and abort() on a fault so libFuzzer keeps the input.
#pragma once
#include <cstddef>
#include <cstdint>

#include "program_gen.h"

namespace fuzzrun {

// poke: the program overwrites words of its own blocks and records first; only the way its
// run ends is judged then. Otherwise the end markers are checked too, and the program is
// also run by the interpreters of $TX_FUZZ_COMPARE (a list separated by commas), and by
// the first of them under valgrind every $TX_FUZZ_VALGRIND-th input; every difference
// between their outcomes is a fault.
int test_one_input(const uint8_t* data, size_t size, bool poke);

}  // namespace fuzzrun
