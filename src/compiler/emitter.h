// The IL emitter: turns the parser's requests (operands pushed, then an opcode) into IL words
// appended to the code of the routine being compiled, choosing integer-specialised opcodes,
// folding a few constant shapes and retargeting results into assignment variables.
//
// Positions in `il_code` are 1-based, as in the IL: word p is il_code[p - 1]; il_code.size() is
// the number of words so far, so the next word appended gets position il_code.size() + 1 (use
// `next_position()`). Jump target words hold such positions.
#pragma once
#include <cstdint>
#include <vector>

#include "lexer/tokens.h"

// ---- Emitter state (one instance; one routine is compiled at a time) ----
extern std::vector<int32_t> il_code;         // IL of the routine being compiled
extern std::vector<int32_t> line_table;      // its line table (one entry per source line)
extern std::vector<int32_t> operand_stack;   // symbol indexes pushed by parser and emitter
extern int32_t last_op;                      // last opcode handled, -1 after a parser push
extern bool retargetable;                    // last word of il_code is a fresh result temporary
extern int32_t op_arg1;                      // routine for PROC, n for lists, variable ...
extern int32_t op_arg2;                      // loop-body start position for the loop ends
extern std::vector<int32_t> subscript_stack; // sequences being subscripted, innermost last
extern bool in_lhs_subscript;                // reading 2nd and later subscripts of a target
extern int32_t lhs_pointer_temp;             // pointer temporary of a multi-subscript target
extern int32_t lhs_copy_temp;                // second temporary of LHS_SUBS1 / LHS_SUBS1_COPY
extern bool constant_while;                  // a WHILE on a non-zero constant was absorbed
extern int32_t current_routine;              // routine whose code is being built (0 at first)
extern int32_t top_level_routine;            // the "_toplevel_" entry
extern int32_t last_line;                    // global line of the last statement begun
extern std::vector<int32_t> forward_jumps;   // positions of forward jump words to straighten
extern int32_t temp_count;                   // temporaries made for current_routine

// A free temporary of current_routine (made when none is free): obj NOVALUE, kind
// KIND_OBJECT, in use.
int32_t new_temp();

// Literal lookup size limit shared with the symbol table's literal caches.
constexpr int kLiteralLookupLimit = 20;

// Request-only code: the length of the innermost subscripted sequence ('$').
constexpr int32_t REQ_DOLLAR = tok::DOLLAR;

// ---- Code words ----
void gen_word(int32_t w);                     // append w to il_code
void patch_word(int32_t i, int32_t w);        // replace word i (1-based) by w
inline int32_t next_position() { return int32_t(il_code.size()) + 1; }
int32_t forward_jump();                       // append placeholder 0, record it; returns its position

// ---- Operand stack ----
void push_operand(int32_t s);                 // parser push: last_op := -1
int32_t pop_operand();                        // pops and releases a temporary
int32_t top_operand();

// ---- Requests ----
void gen_op(int32_t op);                      // handle one request (opcode, ASSIGN_SUBS2, SC2_NULL, -22)

// ---- Compile-time facts and temporaries ----
bool known_integer(int32_t s);
bool known_sequence(int32_t s);               // variable typed sequence, or constant holding one
void release_temp(int32_t s);
void keep_temp(int32_t s);
void mark_integer(int32_t s);

// ---- Lines, jumps, routine switching ----
void begin_line(bool emit);                   // line table entry; STARTLINE under trace/profile
void straighten_jumps();                      // jump-to-jump pass over forward_jumps
void init_top_level();                        // empty code for "_toplevel_"; then enter_top_level
void enter_top_level();                       // store current routine, resume top-level code
void leave_top_level();                       // set top-level code aside, start empty code
// End of the program: appends -2 to the line table and stores the top-level code and line
// table into the "_toplevel_" entry (the caller has requested RETURNT and straightened).
void finish_top_level();

// Resets all emitter state (start of compilation).
void emitter_init();

// A finished routine's entry holds its code as [n, w1 .. wn] (`code`) and its line table
// ending with -2 (`linetab`).
