// Loading a code block: turns the operand indexes of the front end's IL into addresses,
// in place, once per routine while the program image is taken over.
#pragma once
#include <cstdint>

#include "core/opcodes.h"
#include "core/record_codes.h"

// Converts the code block at `code_block` (word 0 = n, words 1..n = IL) whose symbols are the
// records of the block at `symbols`:
//   S operand != 0  -> address of record S;  0 stays 0
//   J operand       -> address of word J of this block
//   N operand       -> unchanged
// PROC takes its argument count from the callee record's num_args and has a target word
// unless the callee's token is TOK_PROC; RIGHT_BRACE_N and CONCAT_N take their count
// from their first operand. The records' num_args and token must be those of the front end
// (conversion does not change them), so blocks may be loaded in any order.
// An opcode outside 1..179, or an instruction that runs past the end of the block, is fatal
// with "BAD IL OPCODE: i is %d, word is %d, len is %d"; an emitter-internal opcode with
// "UNKNOWN IL OPCODE".
void load_code(uint32_t code_block, uint32_t symbols);

// Operand kinds of a fixed shape, one letter per word after the opcode ('S', 'J', 'N'),
// e.g. "SSJ"; nullptr for LIST, CALL and INTERNAL.
const char* shape_operand_kinds(Shape s);
