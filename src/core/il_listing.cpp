/*
 * Prints unloaded IL as text in one forward pass. For each opcode it builds a string of operand
 * kinds, which then drives both the formatting and the step to the next instruction, so a wrong
 * kind count would misalign every line after it.
 */
#include "core/il_listing.h"

#include <algorithm>

#include "core/loader.h"
#include "core/opcodes.h"

void list_code(FILE* out, const std::string& routine_name, const int32_t* code, IlNames& names) {
  const int32_t n = code[0];
  std::fprintf(out, "routine %s (%d words)\n", routine_name.c_str(), n);
  int i = 1;
  while (i <= n) {
    const int32_t w = code[i];
    if (w < 1 || w > kMaxOpcode || op_info[w].shape == Shape::INTERNAL) {
      std::fprintf(out, "%5d: ?? %d\n", i, w);
      break;
    }
    const OpInfo& oi = op_info[w];
    // Operand kinds of this instruction, one letter per word after the opcode.
    std::string kinds;
    if (oi.shape == Shape::CALL) {
      kinds = "S";
      if (i + 1 <= n) {
        kinds.append(size_t(std::max(0, names.call_args(code[i + 1]))), 'S');
        if (names.call_has_target(code[i + 1])) kinds += 'S';
      }
    } else if (oi.shape == Shape::LIST) {
      kinds = "N";
      // The count word is followed by count + 1 symbols: a count of 2 gives "NSSS" and a step of 5
      // words. A count outside 0..n adds none, which bounds the string.
      if (i + 1 <= n && code[i + 1] >= 0 && code[i + 1] <= n) kinds.append(size_t(code[i + 1]) + 1, 'S');
    } else {
      kinds = shape_operand_kinds(oi.shape);
    }
    std::string line = oi.name;
    for (size_t k = 0; k < kinds.size(); ++k) {
      line += k == 0 ? " " : ", ";
      // Once this is true, the step below also takes i past n and ends the walk.
      if (i + 1 + int64_t(k) > n) {
        line += "...";
        break;
      }
      const int32_t x = code[i + 1 + k];
      switch (kinds[k]) {
        case 'S': line += x == 0 ? std::string("-") : names.symbol(x); break;
        case 'J': line += "->" + std::to_string(x); break;
        default: line += std::to_string(x); break;
      }
    }
    std::fprintf(out, "%5d: %s\n", i, line.c_str());
    i += 1 + int(kinds.size());
  }
  std::fputc('\n', out);
}
