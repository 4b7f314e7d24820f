// The private shadow of loaded code. The dispatch loop takes each instruction's opcode from
// a separate host mapping that mirrors the linear memory at the same offsets, and its operands
// from the IL. Chosen once at load time, the shadow's opcode of an instruction may name a
// fused pair: one handler that does the instruction and the one after it. The IL itself,
// which programs and the listing read, is never changed for this; the second instruction keeps
// its own opcode in the shadow, so a jump to it runs it alone.
#pragma once
#include <cstdint>

#include "core/opcodes.h"

// FUSED(name, first, second): pairs the shadow may hold (see pick_pair in code_shadow.cpp
// for the operand conditions). Arithmetic followed by the atom check of its target; a
// relation whose result temporary is the condition of the jump that follows; an integer
// step followed by the jump back of its loop (ENDWHILE, ELSE or EXIT); an element read
// whose result is the first (1) or second (2) operand of the jump-if-false relation after it;
// arithmetic whose result an element assignment stores.
#define TX_FUSED_PAIRS                          \
  FUSED(PLUS_ATOM, PLUS, ATOM_CHECK)            \
  FUSED(MINUS_ATOM, MINUS, ATOM_CHECK)          \
  FUSED(MULTIPLY_ATOM, MULTIPLY, ATOM_CHECK)    \
  FUSED(DIVIDE_ATOM, DIVIDE, ATOM_CHECK)        \
  FUSED(RHS_SUBS_ATOM, RHS_SUBS, ATOM_CHECK)    \
  FUSED(PLUS_INTEGER, PLUS, INTEGER_CHECK)      \
  FUSED(MINUS_INTEGER, MINUS, INTEGER_CHECK)    \
  FUSED(LESS_IF, LESS, IF)                      \
  FUSED(GREATEREQ_IF, GREATEREQ, IF)            \
  FUSED(EQUALS_IF, EQUALS, IF)                  \
  FUSED(NOTEQ_IF, NOTEQ, IF)                    \
  FUSED(LESSEQ_IF, LESSEQ, IF)                  \
  FUSED(GREATER_IF, GREATER, IF)                \
  FUSED(LESS_AND, LESS, SC1_AND_IF)             \
  FUSED(GREATEREQ_AND, GREATEREQ, SC1_AND_IF)   \
  FUSED(EQUALS_AND, EQUALS, SC1_AND_IF)         \
  FUSED(NOTEQ_AND, NOTEQ, SC1_AND_IF)           \
  FUSED(LESSEQ_AND, LESSEQ, SC1_AND_IF)         \
  FUSED(GREATER_AND, GREATER, SC1_AND_IF)       \
  FUSED(LESS_OR, LESS, SC1_OR_IF)               \
  FUSED(GREATEREQ_OR, GREATEREQ, SC1_OR_IF)     \
  FUSED(EQUALS_OR, EQUALS, SC1_OR_IF)           \
  FUSED(NOTEQ_OR, NOTEQ, SC1_OR_IF)             \
  FUSED(LESSEQ_OR, LESSEQ, SC1_OR_IF)           \
  FUSED(GREATER_OR, GREATER, SC1_OR_IF)        \
  FUSED(PLUS1_I_JUMP, PLUS1_I, ENDWHILE)        \
  TX_FUSED_LOOPS                                \
  FUSED(PLUS_I_JUMP, PLUS_I, ENDWHILE)          \
  FUSED(MINUS_I_JUMP, MINUS_I, ENDWHILE)        \
  FUSED(RHS_LESS_1, RHS_SUBS, LESS_IFW)         \
  FUSED(RHS_GREATEREQ_1, RHS_SUBS, GREATEREQ_IFW) \
  FUSED(RHS_EQUALS_1, RHS_SUBS, EQUALS_IFW)     \
  FUSED(RHS_NOTEQ_1, RHS_SUBS, NOTEQ_IFW)       \
  FUSED(RHS_LESSEQ_1, RHS_SUBS, LESSEQ_IFW)     \
  FUSED(RHS_GREATER_1, RHS_SUBS, GREATER_IFW)   \
  FUSED(RHS_LESS_2, RHS_SUBS, LESS_IFW)         \
  FUSED(RHS_GREATEREQ_2, RHS_SUBS, GREATEREQ_IFW) \
  FUSED(RHS_EQUALS_2, RHS_SUBS, EQUALS_IFW)     \
  FUSED(RHS_NOTEQ_2, RHS_SUBS, NOTEQ_IFW)       \
  FUSED(RHS_LESSEQ_2, RHS_SUBS, LESSEQ_IFW)     \
  FUSED(RHS_GREATER_2, RHS_SUBS, GREATER_IFW)   \
  FUSED(PLUS_STORE, PLUS, ASSIGN_SUBS)          \
  FUSED(MINUS_STORE, MINUS, ASSIGN_SUBS)        \
  FUSED(MULTIPLY_STORE, MULTIPLY, ASSIGN_SUBS)  \
  TX_FUSED_READS                                \
  TX_FUSED_CHAINS                               \
  TX_FUSED_TESTS                                \
  TX_FUSED_TRIPLES

// Loops: an integer variable's step by 1 and the jump back to the loop's head, when the head
// tests that variable with LESS or LESSEQ: as a pair with SC1_AND_IF (`while k < n and ...`)
// or as the jump-if-false form on two integers. Listed in pick_pair's order.
#define TX_FUSED_LOOPS                                  \
  FUSED(PLUS1_I_LESS_AND, PLUS1_I, ENDWHILE)            \
  FUSED(PLUS1_I_LESSEQ_AND, PLUS1_I, ENDWHILE)          \
  FUSED(PLUS1_I_LESS_IFW_I, PLUS1_I, ENDWHILE)          \
  FUSED(PLUS1_I_LESSEQ_IFW_I, PLUS1_I, ENDWHILE)

// Chains: arithmetic into a variable t, then arithmetic that reads t as its first (1) or
// second (2) operand, and that one's atom check when it follows (_ATOM). Listed in the order
// pick_pair computes: first, second, position, check.
#define TX_CHAIN_FIRST(first)        \
  TX_CHAIN_SECOND(first, PLUS)       \
  TX_CHAIN_SECOND(first, MINUS)      \
  TX_CHAIN_SECOND(first, MULTIPLY)   \
  TX_CHAIN_SECOND(first, DIVIDE)
#define TX_CHAIN_SECOND(first, second)                                      \
  FUSED(first##_##second##_1, first, second)                                \
  FUSED(first##_##second##_1_ATOM, first, second)                           \
  FUSED(first##_##second##_2, first, second)                                \
  FUSED(first##_##second##_2_ATOM, first, second)
// An element read into t, then arithmetic that reads t as its first (1) or second (2)
// operand, and that one's atom check when it follows (_ATOM); in pick_pair's order.
#define TX_FUSED_READ(second)                            \
  FUSED(RHS_##second##_1, RHS_SUBS, second)              \
  FUSED(RHS_##second##_1_ATOM, RHS_SUBS, second)         \
  FUSED(RHS_##second##_2, RHS_SUBS, second)              \
  FUSED(RHS_##second##_2_ATOM, RHS_SUBS, second)
#define TX_FUSED_READS     \
  TX_FUSED_READ(PLUS)      \
  TX_FUSED_READ(MINUS)     \
  TX_FUSED_READ(MULTIPLY)

#define TX_FUSED_CHAINS  \
  TX_CHAIN_FIRST(PLUS)   \
  TX_CHAIN_FIRST(MINUS)  \
  TX_CHAIN_FIRST(MULTIPLY)

// Tests: arithmetic into a temporary t, then a relation of t (first operand) and another
// value into t, then IF or WHILE on t (`while x + y <= 4.0`). Three instructions; the
// relation and the jump keep their own pair for a jump onto the relation. Listed in the
// order pick_pair computes: arithmetic, then relation in opcode order.
#define TX_FUSED_TEST(first)                    \
  FUSED(first##_LESS_IF, first, LESS)           \
  FUSED(first##_GREATEREQ_IF, first, GREATEREQ) \
  FUSED(first##_EQUALS_IF, first, EQUALS)       \
  FUSED(first##_NOTEQ_IF, first, NOTEQ)         \
  FUSED(first##_LESSEQ_IF, first, LESSEQ)       \
  FUSED(first##_GREATER_IF, first, GREATER)
#define TX_FUSED_TESTS    \
  TX_FUSED_TEST(PLUS)     \
  TX_FUSED_TEST(MINUS)    \
  TX_FUSED_TEST(MULTIPLY)

// Triples: a chain whose second instruction writes t again, then PLUS, MINUS or MULTIPLY
// reading t as its first (T1) or second (T2) operand into another variable v, and v's atom
// check (`zi = 2.0 * zr * zi + ci`), or the element assignment of v (S1, S2:
// `vx[i] = vx[i] - dx * m * mag`). Listed in the order pick_triple computes: first, second,
// the second's position of t, then what follows and the third's position of t.
#define TX_TRIPLE_SECOND(first, second)                  \
  FUSED(first##_##second##_1_T1, first, second)          \
  FUSED(first##_##second##_1_T2, first, second)          \
  FUSED(first##_##second##_2_T1, first, second)          \
  FUSED(first##_##second##_2_T2, first, second)          \
  FUSED(first##_##second##_1_S1, first, second)          \
  FUSED(first##_##second##_1_S2, first, second)          \
  FUSED(first##_##second##_2_S1, first, second)          \
  FUSED(first##_##second##_2_S2, first, second)
#define TX_TRIPLE_FIRST(first)        \
  TX_TRIPLE_SECOND(first, PLUS)       \
  TX_TRIPLE_SECOND(first, MINUS)      \
  TX_TRIPLE_SECOND(first, MULTIPLY)
#define TX_FUSED_TRIPLES  \
  TX_TRIPLE_FIRST(PLUS)   \
  TX_TRIPLE_FIRST(MINUS)  \
  TX_TRIPLE_FIRST(MULTIPLY)

namespace fused {
enum Pair : int32_t {
  kFirst = kMaxOpcode,
#define FUSED(name, first, second) name,
  TX_FUSED_PAIRS
#undef FUSED
  kEnd
};
constexpr int32_t kChains = PLUS_PLUS_1;   // first of the chains
constexpr int32_t kReads = RHS_PLUS_1;     // first of the element reads into arithmetic
constexpr int32_t kTests = PLUS_LESS_IF;   // first of the arithmetic + relation + jump
constexpr int32_t kTriples = PLUS_PLUS_1_T1;  // first of the triples
static_assert(kTests - kChains == 3 * 4 * 2 * 2, "chains are listed in full");
static_assert(kTriples - kTests == 3 * 6, "tests are listed in full");
static_assert(kEnd - kTriples == 3 * 3 * 2 * 2 * 2, "triples are listed in full");
}  // namespace fused

// Forms of single instructions the shadow may hold: a PROC in a routine's own code that calls
// the routine (its activation is the one running, so the call saves it in a lean entry), and
// the same for a routine of one parameter and one other saved slot; the RETURNF of a routine
// that calls itself, whose self calls save one or two slots; the RETURNF and RETURNP of a
// routine that never calls itself (no return of it is that of a self call); a PROC in the
// code of another routine than the one it calls.
#define TX_CALL_FORMS                                                           \
  CALL_FORM(PROC_SELF) CALL_FORM(PROC_SELF_1_1) CALL_FORM(RETURNF_LEAN_1)      \
  CALL_FORM(RETURNF_LEAN_2) CALL_FORM(RETURNF_PLAIN) CALL_FORM(RETURNP_PLAIN)      \
  CALL_FORM(PROC_OTHER)
namespace call_form {
enum Form : int32_t {
  kFirst = fused::kEnd - 1,
#define CALL_FORM(name) name,
  TX_CALL_FORMS
#undef CALL_FORM
  kEnd
};
}  // namespace call_form

// Highest value a shadow word may hold: the dispatch table has this many entries plus one.
constexpr int kMaxShadowOp = call_form::kEnd - 1;

// Shadow address of a code word minus its host address: the same for every word.
extern intptr_t code_shadow_delta;

// Mirrors the loaded code block at `code_block` (word 0 = n, words 1..n) into the shadow and
// picks the fused pairs in it.
void shadow_code_block(uint32_t code_block);
// Mirrors opcode words the executor runs that no code block holds (a generated return
// fragment).
void shadow_words(uint32_t off, uint32_t words);
// A rewrite of an opcode in loaded code (loop ends, checks that turn into NOP2): the IL and
// the shadow take it together. An opcode outside 1..179 reaches the shadow as 0, which the
// dispatch loop reports as a bad opcode by the IL word.
void rewrite_opcode(uint32_t off, int32_t op);
// Marks the calls of routine r in its own code (after the frame maps are made), or its
// returns as plain when there are none.
struct SymRec;
// form: the PROC's form; ret_form: the RETURNF's (0 to leave them).
void shadow_self_calls(const SymRec* r, int32_t form, int32_t ret_form);
// Maps the shadow (once); the dispatch loop needs it before its first instruction.
void init_code_shadow();
