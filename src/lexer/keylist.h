// The language's vocabulary: reserved words and built-in routines, English and Russian.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct KeyEntry {
  std::string name;   // as written in source; Russian words in code page 866
  int32_t scope;      // SC_KEYWORD for a reserved word, SC_PREDEF for a built-in routine
  int32_t token;      // the reserved word's own token, or FUNC / PROC / TYPE
  int32_t opcode;     // routines: the opcode a call compiles to; 0 for reserved words
  int32_t num_args;   // routines: exact number of arguments
  int32_t effect;     // routines: side-effect mask
};

constexpr int KEYLIST_SIZE = 199;
constexpr int NUM_KEYWORDS = 24;     // per language
constexpr int NUM_BUILTINS = 75;     // per language

// Effect masks of built-in routines.
constexpr int32_t EFFECT_NONE = 0;
constexpr int32_t EFFECT_OUTSIDE = 536870912;   // output, files, screen, memory, tasks...
constexpr int32_t EFFECT_ALL = 1073741823;      // may run program code: any variable

// keylist[1..199] in table order (element 0 unused): 1..24 English reserved words, 25..48 their
// Russian twins, 49..123 English built-ins, 124..198 their Russian twins, 199 "_toplevel_".
// The one-byte and two-byte name codes of the source index this table.
extern std::vector<KeyEntry> keylist;

// Builds keylist; idempotent.
void keylist_init();
