// A generator of random Tarsel programs whose every choice is read from a byte string, so a
// fuzzer that mutates the bytes mutates the program's structure. The programs are well
// typed apart from deliberate errors, and every one ends: loops and recursion draw on a
// step budget (`fuel`) that the program itself keeps, and values are kept small.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzgen {

// The lines a generated program writes last on a normal end and before its deliberate
// abort, and the abort's code.
inline constexpr const char* kEndMarker = "--end--";
inline constexpr const char* kAbortMarker = "--abort--";
inline constexpr int kAbortCode = 7;

struct Options {
  // The program first finds its own blocks and symbol records in the linear memory and
  // overwrites words of them with values taken from the bytes, then works on its data.
  bool poke = false;
};

std::string generate(const uint8_t* data, size_t size, const Options& opt);

}  // namespace fuzzgen
