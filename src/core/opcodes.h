// The IL instruction set: one table of the 179 opcodes (number, name, shape, length),
// used by the emitter, the loader, the executor's dispatch table and the IL listing.
#pragma once
#include <cstdint>

// Operand shapes. Letters name the words after the opcode in order:
// S symbol, J jump target, N plain number. LOOP is five symbols then a jump target;
// LIST is n (N), n symbols, a target symbol; CALL is the routine, its arguments and, for a
// function or type, a target; RID is S N S N S; INTERNAL opcodes never reach the loader.
enum class Shape : uint8_t {
  NONE, S, J, N, SS, SJ, SSS, SSJ, SSSS, JSSS, LOOP, LIST, CALL, RID, INTERNAL
};

// OP(number, name, shape, words including the opcode; 0 = variable or internal)
#define TX_OPCODES \
  OP(  1, LESS, Shape::SSS, 4) \
  OP(  2, GREATEREQ, Shape::SSS, 4) \
  OP(  3, EQUALS, Shape::SSS, 4) \
  OP(  4, NOTEQ, Shape::SSS, 4) \
  OP(  5, LESSEQ, Shape::SSS, 4) \
  OP(  6, GREATER, Shape::SSS, 4) \
  OP(  7, NOT, Shape::SS, 3) \
  OP(  8, AND, Shape::SSS, 4) \
  OP(  9, OR, Shape::SSS, 4) \
  OP( 10, MINUS, Shape::SSS, 4) \
  OP( 11, PLUS, Shape::SSS, 4) \
  OP( 12, UMINUS, Shape::SS, 3) \
  OP( 13, MULTIPLY, Shape::SSS, 4) \
  OP( 14, DIVIDE, Shape::SSS, 4) \
  OP( 15, CONCAT, Shape::SSS, 4) \
  OP( 16, ASSIGN_SUBS, Shape::SSS, 4) \
  OP( 17, GETS, Shape::SS, 3) \
  OP( 18, ASSIGN, Shape::SS, 3) \
  OP( 19, PRINT, Shape::SS, 3) \
  OP( 20, IF, Shape::SJ, 3) \
  OP( 21, FOR, Shape::LOOP, 7) \
  OP( 22, ENDWHILE, Shape::J, 2) \
  OP( 23, ELSE, Shape::J, 2) \
  OP( 24, OR_BITS, Shape::SSS, 4) \
  OP( 25, RHS_SUBS, Shape::SSS, 4) \
  OP( 26, XOR_BITS, Shape::SSS, 4) \
  OP( 27, PROC, Shape::CALL, 0) \
  OP( 28, RETURNF, Shape::SS, 3) \
  OP( 29, RETURNP, Shape::S, 2) \
  OP( 30, PRIVATE_INIT_CHECK, Shape::S, 2) \
  OP( 31, RIGHT_BRACE_N, Shape::LIST, 0) \
  OP( 32, REPEAT, Shape::SSS, 4) \
  OP( 33, GETC, Shape::SS, 3) \
  OP( 34, RETURNT, Shape::NONE, 1) \
  OP( 35, APPEND, Shape::SSS, 4) \
  OP( 36, QPRINT, Shape::SS, 3) \
  OP( 37, OPEN, Shape::SSS, 4) \
  OP( 38, PRINTF, Shape::SSS, 4) \
  OP( 39, ENDFOR_GENERAL, Shape::JSSS, 5) \
  OP( 40, IS_AN_OBJECT, Shape::SS, 3) \
  OP( 41, SQRT, Shape::SS, 3) \
  OP( 42, LENGTH, Shape::SS, 3) \
  OP( 43, BADRETURNF, Shape::NONE, 1) \
  OP( 44, PUTS, Shape::SS, 3) \
  OP( 45, ASSIGN_SLICE, Shape::SSSS, 5) \
  OP( 46, RHS_SLICE, Shape::SSSS, 5) \
  OP( 47, WHILE, Shape::SJ, 3) \
  OP( 48, ENDFOR_INT_UP, Shape::JSSS, 5) \
  OP( 49, ENDFOR_UP, Shape::JSSS, 5) \
  OP( 50, ENDFOR_DOWN, Shape::JSSS, 5) \
  OP( 51, NOT_BITS, Shape::SS, 3) \
  OP( 52, ENDFOR_INT_DOWN, Shape::JSSS, 5) \
  OP( 53, SPRINTF, Shape::SSS, 4) \
  OP( 54, ENDFOR_INT_UP1, Shape::JSSS, 5) \
  OP( 55, ENDFOR_INT_DOWN1, Shape::JSSS, 5) \
  OP( 56, AND_BITS, Shape::SSS, 4) \
  OP( 57, PREPEND, Shape::SSS, 4) \
  OP( 58, STARTLINE, Shape::N, 2) \
  OP( 59, CLEAR_SCREEN, Shape::NONE, 1) \
  OP( 60, POSITION, Shape::SS, 3) \
  OP( 61, EXIT, Shape::J, 2) \
  OP( 62, RAND, Shape::SS, 3) \
  OP( 63, FLOOR_DIV, Shape::SSS, 4) \
  OP( 64, TRACE, Shape::S, 2) \
  OP( 65, TYPE_CHECK, Shape::NONE, 1) \
  OP( 66, FLOOR_DIV2, Shape::SSS, 4) \
  OP( 67, IS_AN_ATOM, Shape::SS, 3) \
  OP( 68, IS_A_SEQUENCE, Shape::SS, 3) \
  OP( 69, DATE, Shape::S, 2) \
  OP( 70, TIME, Shape::S, 2) \
  OP( 71, REMAINDER, Shape::SSS, 4) \
  OP( 72, POWER, Shape::SSS, 4) \
  OP( 73, ARCTAN, Shape::SS, 3) \
  OP( 74, LOG, Shape::SS, 3) \
  OP( 75, SPACE_USED, Shape::S, 2) \
  OP( 76, COMPARE, Shape::SSS, 4) \
  OP( 77, FIND, Shape::SSS, 4) \
  OP( 78, MATCH, Shape::SSS, 4) \
  OP( 79, GET_KEY, Shape::S, 2) \
  OP( 80, SIN, Shape::SS, 3) \
  OP( 81, COS, Shape::SS, 3) \
  OP( 82, TAN, Shape::SS, 3) \
  OP( 83, FLOOR, Shape::SS, 3) \
  OP( 84, ASSIGN_SUBS_CHECK, Shape::SSS, 4) \
  OP( 85, RIGHT_BRACE_2, Shape::SSS, 4) \
  OP( 86, CLOSE, Shape::S, 2) \
  OP( 87, DISPLAY_VAR, Shape::S, 2) \
  OP( 88, ERASE_PRIVATE_NAMES, Shape::S, 2) \
  OP( 89, UPDATE_GLOBALS, Shape::NONE, 1) \
  OP( 90, ERASE_SYMBOL, Shape::S, 2) \
  OP( 91, GETENV, Shape::SS, 3) \
  OP( 92, RHS_SUBS_CHECK, Shape::SSS, 4) \
  OP( 93, PLUS1, Shape::SSS, 4) \
  OP( 94, IS_AN_INTEGER, Shape::SS, 3) \
  OP( 95, LHS_SUBS, Shape::SSSS, 5) \
  OP( 96, INTEGER_CHECK, Shape::S, 2) \
  OP( 97, SEQUENCE_CHECK, Shape::S, 2) \
  OP( 98, DIV2, Shape::SSS, 4) \
  OP( 99, SYSTEM, Shape::SS, 3) \
  OP(100, COMMAND_LINE, Shape::S, 2) \
  OP(101, ATOM_CHECK, Shape::S, 2) \
  OP(102, LESS_IFW, Shape::SSJ, 4) \
  OP(103, GREATEREQ_IFW, Shape::SSJ, 4) \
  OP(104, EQUALS_IFW, Shape::SSJ, 4) \
  OP(105, NOTEQ_IFW, Shape::SSJ, 4) \
  OP(106, LESSEQ_IFW, Shape::SSJ, 4) \
  OP(107, GREATER_IFW, Shape::SSJ, 4) \
  OP(108, NOT_IFW, Shape::SJ, 3) \
  OP(109, GLOBAL_INIT_CHECK, Shape::S, 2) \
  OP(110, NOP2, Shape::N, 2) \
  OP(111, MACHINE_FUNC, Shape::SSS, 4) \
  OP(112, MACHINE_PROC, Shape::SS, 3) \
  OP(113, ASSIGN_I, Shape::SS, 3) \
  OP(114, RHS_SUBS_I, Shape::SSS, 4) \
  OP(115, PLUS_I, Shape::SSS, 4) \
  OP(116, MINUS_I, Shape::SSS, 4) \
  OP(117, PLUS1_I, Shape::SSS, 4) \
  OP(118, ASSIGN_SUBS_I, Shape::SSS, 4) \
  OP(119, LESS_IFW_I, Shape::SSJ, 4) \
  OP(120, GREATEREQ_IFW_I, Shape::SSJ, 4) \
  OP(121, EQUALS_IFW_I, Shape::SSJ, 4) \
  OP(122, NOTEQ_IFW_I, Shape::SSJ, 4) \
  OP(123, LESSEQ_IFW_I, Shape::SSJ, 4) \
  OP(124, GREATER_IFW_I, Shape::SSJ, 4) \
  OP(125, FOR_I, Shape::LOOP, 7) \
  OP(126, ABORT, Shape::S, 2) \
  OP(127, PEEK, Shape::SS, 3) \
  OP(128, POKE, Shape::SS, 3) \
  OP(129, CALL, Shape::S, 2) \
  OP(130, PIXEL, Shape::SS, 3) \
  OP(131, GET_PIXEL, Shape::SS, 3) \
  OP(132, MEM_COPY, Shape::SSS, 4) \
  OP(133, MEM_SET, Shape::SSS, 4) \
  OP(134, C_PROC, Shape::SSS, 4) \
  OP(135, C_FUNC, Shape::SSSS, 5) \
  OP(136, ROUTINE_ID, Shape::RID, 6) \
  OP(137, CALL_BACK_RETURN, Shape::NONE, 1) \
  OP(138, CALL_PROC, Shape::SS, 3) \
  OP(139, CALL_FUNC, Shape::SSS, 4) \
  OP(140, POKE4, Shape::SS, 3) \
  OP(141, PEEK4S, Shape::SS, 3) \
  OP(142, PEEK4U, Shape::SS, 3) \
  OP(143, SC1_AND, Shape::SSJ, 4) \
  OP(144, SC2_AND, Shape::SS, 3) \
  OP(145, SC1_OR, Shape::SSJ, 4) \
  OP(146, SC2_OR, Shape::SS, 3) \
  OP(147, SC2_NULL, Shape::INTERNAL, 0) \
  OP(148, SC1_AND_IF, Shape::SSJ, 4) \
  OP(149, SC1_OR_IF, Shape::SSJ, 4) \
  OP(150, ASSIGN_SUBS2, Shape::INTERNAL, 0) \
  OP(151, ASSIGN_OP_SUBS, Shape::SSS, 4) \
  OP(152, ASSIGN_OP_SLICE, Shape::SSSS, 5) \
  OP(153, PROFILE, Shape::S, 2) \
  OP(154, XOR, Shape::SSS, 4) \
  OP(155, EQUAL, Shape::SSS, 4) \
  OP(156, SYSTEM_EXEC, Shape::SSS, 4) \
  OP(157, PLATFORM, Shape::S, 2) \
  OP(158, END_PARAM_CHECK, Shape::INTERNAL, 0) \
  OP(159, CONCAT_N, Shape::LIST, 0) \
  OP(160, NOPWHILE, Shape::NONE, 1) \
  OP(161, NOP1, Shape::NONE, 1) \
  OP(162, PLENGTH, Shape::SS, 3) \
  OP(163, LHS_SUBS1, Shape::SSSS, 5) \
  OP(164, PASSIGN_SUBS, Shape::SSS, 4) \
  OP(165, PASSIGN_SLICE, Shape::SSSS, 5) \
  OP(166, PASSIGN_OP_SUBS, Shape::SSS, 4) \
  OP(167, PASSIGN_OP_SLICE, Shape::SSSS, 5) \
  OP(168, LHS_SUBS1_COPY, Shape::SSSS, 5) \
  OP(169, TASK_CREATE, Shape::SSS, 4) \
  OP(170, TASK_SCHEDULE, Shape::SS, 3) \
  OP(171, TASK_YIELD, Shape::NONE, 1) \
  OP(172, TASK_SELF, Shape::S, 2) \
  OP(173, TASK_SUSPEND, Shape::S, 2) \
  OP(174, TASK_LIST, Shape::S, 2) \
  OP(175, TASK_STATUS, Shape::SS, 3) \
  OP(176, TASK_CLOCK_STOP, Shape::NONE, 1) \
  OP(177, TASK_CLOCK_START, Shape::NONE, 1) \
  OP(178, FIND_FROM, Shape::SSSS, 5) \
  OP(179, MATCH_FROM, Shape::SSSS, 5)

// Opcode numbers live in their own namespace: several (IF, ELSE, FOR, ...) share names with tokens.
namespace op {
enum Opcode : int32_t {
#define OP(num, name, shape, len) name = num,
  TX_OPCODES
#undef OP
};
}  // namespace op

constexpr int kMaxOpcode = 179;

struct OpInfo {
  const char* name;
  Shape shape;
  uint8_t len;     // words including the opcode; 0 for LIST, CALL and INTERNAL
};

// Indexed by opcode number; entry 0 is unused.
extern const OpInfo op_info[kMaxOpcode + 1];

// Length in words of the instruction at code[i] for fixed shapes and LIST; for CALL the
// caller supplies the callee's argument count and whether a target follows.
inline int op_length(const int32_t* code, int i, int call_args = 0, bool call_target = false) {
  const OpInfo& oi = op_info[code[i]];
  if (oi.shape == Shape::LIST) return code[i + 1] + 3;
  if (oi.shape == Shape::CALL) return 2 + call_args + (call_target ? 1 : 0);
  return oi.len;
}
