// Readable listing of one code block of front-end IL (operands still symbol indexes and
// word positions), as printed by `tx --il`.
//
// Format (stable; golden tests depend on it):
//   routine NAME (N words)                   header: routine name, word count n of the block
//   POS: OPNAME OPERAND, OPERAND, ...        one line per instruction
//   (empty line)                             ends the listing
// POS is the word index of the opcode, right-aligned in 5 columns. Operands are separated
// by ", ": a symbol prints as IlNames::symbol (0 prints as "-"), a jump target as "->J",
// a number (N operands and the count of RIGHT_BRACE_N/CONCAT_N) in decimal. An instruction
// without operands is the bare name. An opcode outside 1..179 or an emitter-internal one
// prints "POS: ?? WORD" and ends the listing; an instruction that runs past the end of the
// block prints the operands that are there, then "..." in place of the missing ones.
// Example:
//   routine _toplevel_ (4 words)
//       1: PUTS 1, "hi\n"
//       4: RETURNT
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct IlNames {
  virtual ~IlNames() = default;
  virtual std::string symbol(int32_t s) = 0;          // name, or the literal's text
  virtual int call_args(int32_t routine) = 0;         // parameter count of a routine
  virtual bool call_has_target(int32_t routine) = 0;  // function or type: PROC has a target
};

// code[0] = n, code[1..n] = IL.
void list_code(FILE* out, const std::string& routine_name, const int32_t* code, IlNames& names);
