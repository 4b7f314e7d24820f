// The IL instruction set: one table of the 179 opcodes and every fact kept per opcode
// (number, name, operand shape, length, result kind, how the emitter builds it), used by the
// emitter, the loader, the executor's dispatch table and the IL listing.
#pragma once
#include <cstdint>

// Operand shapes. Letters name the words after the opcode in order:
// S symbol, J jump target, N plain number. LOOP is five symbols then a jump target;
// LIST is n (N), n symbols, a target symbol; CALL is the routine, its arguments and, for a
// function or type, a target; RID is S N S N S; INTERNAL opcodes never reach the loader.
enum class Shape : uint8_t {
  NONE, S, J, N, SS, SJ, SSS, SSJ, SSSS, JSSS, LOOP, LIST, CALL, RID, INTERNAL
};

// What an instruction is known to produce, as the emitter tracks it; a temporary's known
// kind uses the same codes.
enum class Kind : uint8_t { INTEGER = 1, SEQUENCE = 3, ATOM = 4, OBJECT = 5 };

// How the emitter builds an instruction from a request. The generic families pop their
// operands a, b, c (pushed in source order) and append the opcode, the operands, for the
// _ROUTINE forms the routine being compiled, and for the _TGT forms a fresh result temporary.
// A result is known to be an integer when its kind is INTEGER, or for the _INT forms also
// when every operand is; three-operand results are never marked. OWN_RULE opcodes have a
// rule of their own; NOT_REQUESTED ones are never asked for (an internal error).
enum class Emit : uint8_t {
  NOT_REQUESTED, OWN_RULE, OPCODE_ONLY,
  A, A_TGT, A_TGT_INT, AB, AB_ROUTINE, AB_TGT, AB_TGT_INT, AB_ROUTINE_TGT, ABC, ABC_TGT, TGT
};

// OP(number, name, shape, words including the opcode (0 = variable or internal),
//    result kind, emitter family)
#define TX_OPCODES \
  OP(  1, LESS, SSS, 4, OBJECT, AB_TGT_INT) \
  OP(  2, GREATEREQ, SSS, 4, OBJECT, AB_TGT_INT) \
  OP(  3, EQUALS, SSS, 4, OBJECT, AB_TGT_INT) \
  OP(  4, NOTEQ, SSS, 4, OBJECT, AB_TGT_INT) \
  OP(  5, LESSEQ, SSS, 4, OBJECT, AB_TGT_INT) \
  OP(  6, GREATER, SSS, 4, OBJECT, AB_TGT_INT) \
  OP(  7, NOT, SS, 3, OBJECT, A_TGT_INT) \
  OP(  8, AND, SSS, 4, OBJECT, AB_TGT_INT) \
  OP(  9, OR, SSS, 4, OBJECT, AB_TGT_INT) \
  OP( 10, MINUS, SSS, 4, OBJECT, AB_TGT) \
  OP( 11, PLUS, SSS, 4, OBJECT, OWN_RULE) \
  OP( 12, UMINUS, SS, 3, OBJECT, OWN_RULE) \
  OP( 13, MULTIPLY, SSS, 4, OBJECT, OWN_RULE) \
  OP( 14, DIVIDE, SSS, 4, OBJECT, OWN_RULE) \
  OP( 15, CONCAT, SSS, 4, SEQUENCE, AB_TGT) \
  OP( 16, ASSIGN_SUBS, SSS, 4, OBJECT, OWN_RULE) \
  OP( 17, GETS, SS, 3, OBJECT, A_TGT) \
  OP( 18, ASSIGN, SS, 3, OBJECT, OWN_RULE) \
  OP( 19, PRINT, SS, 3, OBJECT, AB) \
  OP( 20, IF, SJ, 3, OBJECT, OWN_RULE) \
  OP( 21, FOR, LOOP, 7, OBJECT, OWN_RULE) \
  OP( 22, ENDWHILE, J, 2, OBJECT, OPCODE_ONLY) \
  OP( 23, ELSE, J, 2, OBJECT, OPCODE_ONLY) \
  OP( 24, OR_BITS, SSS, 4, OBJECT, AB_TGT_INT) \
  OP( 25, RHS_SUBS, SSS, 4, OBJECT, OWN_RULE) \
  OP( 26, XOR_BITS, SSS, 4, OBJECT, AB_TGT_INT) \
  OP( 27, PROC, CALL, 0, OBJECT, OWN_RULE) \
  OP( 28, RETURNF, SS, 3, OBJECT, OWN_RULE) \
  OP( 29, RETURNP, S, 2, OBJECT, OWN_RULE) \
  OP( 30, PRIVATE_INIT_CHECK, S, 2, OBJECT, OPCODE_ONLY) \
  OP( 31, RIGHT_BRACE_N, LIST, 0, SEQUENCE, OWN_RULE) \
  OP( 32, REPEAT, SSS, 4, SEQUENCE, AB_TGT) \
  OP( 33, GETC, SS, 3, INTEGER, A_TGT) \
  OP( 34, RETURNT, NONE, 1, OBJECT, OWN_RULE) \
  OP( 35, APPEND, SSS, 4, SEQUENCE, AB_TGT) \
  OP( 36, QPRINT, SS, 3, OBJECT, AB) \
  OP( 37, OPEN, SSS, 4, INTEGER, AB_TGT) \
  OP( 38, PRINTF, SSS, 4, OBJECT, ABC) \
  OP( 39, ENDFOR_GENERAL, JSSS, 5, OBJECT, OWN_RULE) \
  OP( 40, IS_AN_OBJECT, SS, 3, INTEGER, A_TGT) \
  OP( 41, SQRT, SS, 3, OBJECT, A_TGT) \
  OP( 42, LENGTH, SS, 3, INTEGER, A_TGT) \
  OP( 43, BADRETURNF, NONE, 1, OBJECT, OPCODE_ONLY) \
  OP( 44, PUTS, SS, 3, OBJECT, AB) \
  OP( 45, ASSIGN_SLICE, SSSS, 5, OBJECT, OWN_RULE) \
  OP( 46, RHS_SLICE, SSSS, 5, SEQUENCE, ABC_TGT) \
  OP( 47, WHILE, SJ, 3, OBJECT, OWN_RULE) \
  OP( 48, ENDFOR_INT_UP, JSSS, 5, OBJECT, NOT_REQUESTED) \
  OP( 49, ENDFOR_UP, JSSS, 5, OBJECT, NOT_REQUESTED) \
  OP( 50, ENDFOR_DOWN, JSSS, 5, OBJECT, NOT_REQUESTED) \
  OP( 51, NOT_BITS, SS, 3, OBJECT, A_TGT_INT) \
  OP( 52, ENDFOR_INT_DOWN, JSSS, 5, OBJECT, NOT_REQUESTED) \
  OP( 53, SPRINTF, SSS, 4, SEQUENCE, AB_TGT) \
  OP( 54, ENDFOR_INT_UP1, JSSS, 5, OBJECT, OWN_RULE) \
  OP( 55, ENDFOR_INT_DOWN1, JSSS, 5, OBJECT, NOT_REQUESTED) \
  OP( 56, AND_BITS, SSS, 4, OBJECT, AB_TGT_INT) \
  OP( 57, PREPEND, SSS, 4, SEQUENCE, AB_TGT) \
  OP( 58, STARTLINE, N, 2, OBJECT, OPCODE_ONLY) \
  OP( 59, CLEAR_SCREEN, NONE, 1, OBJECT, OPCODE_ONLY) \
  OP( 60, POSITION, SS, 3, OBJECT, AB) \
  OP( 61, EXIT, J, 2, OBJECT, OPCODE_ONLY) \
  OP( 62, RAND, SS, 3, OBJECT, A_TGT_INT) \
  OP( 63, FLOOR_DIV, SSS, 4, OBJECT, NOT_REQUESTED) \
  OP( 64, TRACE, S, 2, OBJECT, OWN_RULE) \
  OP( 65, TYPE_CHECK, NONE, 1, OBJECT, OWN_RULE) \
  OP( 66, FLOOR_DIV2, SSS, 4, OBJECT, NOT_REQUESTED) \
  OP( 67, IS_AN_ATOM, SS, 3, INTEGER, A_TGT) \
  OP( 68, IS_A_SEQUENCE, SS, 3, INTEGER, A_TGT) \
  OP( 69, DATE, S, 2, OBJECT, TGT) \
  OP( 70, TIME, S, 2, ATOM, TGT) \
  OP( 71, REMAINDER, SSS, 4, OBJECT, AB_TGT_INT) \
  OP( 72, POWER, SSS, 4, OBJECT, OWN_RULE) \
  OP( 73, ARCTAN, SS, 3, OBJECT, A_TGT) \
  OP( 74, LOG, SS, 3, OBJECT, A_TGT) \
  OP( 75, SPACE_USED, S, 2, OBJECT, TGT) \
  OP( 76, COMPARE, SSS, 4, INTEGER, AB_TGT) \
  OP( 77, FIND, SSS, 4, INTEGER, AB_TGT) \
  OP( 78, MATCH, SSS, 4, INTEGER, AB_TGT) \
  OP( 79, GET_KEY, S, 2, INTEGER, TGT) \
  OP( 80, SIN, SS, 3, OBJECT, A_TGT) \
  OP( 81, COS, SS, 3, OBJECT, A_TGT) \
  OP( 82, TAN, SS, 3, OBJECT, A_TGT) \
  OP( 83, FLOOR, SS, 3, OBJECT, OWN_RULE) \
  OP( 84, ASSIGN_SUBS_CHECK, SSS, 4, OBJECT, NOT_REQUESTED) \
  OP( 85, RIGHT_BRACE_2, SSS, 4, SEQUENCE, NOT_REQUESTED) \
  OP( 86, CLOSE, S, 2, OBJECT, A) \
  OP( 87, DISPLAY_VAR, S, 2, OBJECT, OPCODE_ONLY) \
  OP( 88, ERASE_PRIVATE_NAMES, S, 2, OBJECT, OPCODE_ONLY) \
  OP( 89, UPDATE_GLOBALS, NONE, 1, OBJECT, OPCODE_ONLY) \
  OP( 90, ERASE_SYMBOL, S, 2, OBJECT, OPCODE_ONLY) \
  OP( 91, GETENV, SS, 3, OBJECT, A_TGT) \
  OP( 92, RHS_SUBS_CHECK, SSS, 4, OBJECT, NOT_REQUESTED) \
  OP( 93, PLUS1, SSS, 4, OBJECT, NOT_REQUESTED) \
  OP( 94, IS_AN_INTEGER, SS, 3, INTEGER, A_TGT) \
  OP( 95, LHS_SUBS, SSSS, 5, OBJECT, OWN_RULE) \
  OP( 96, INTEGER_CHECK, S, 2, OBJECT, OWN_RULE) \
  OP( 97, SEQUENCE_CHECK, S, 2, OBJECT, OWN_RULE) \
  OP( 98, DIV2, SSS, 4, OBJECT, NOT_REQUESTED) \
  OP( 99, SYSTEM, SS, 3, OBJECT, AB) \
  OP(100, COMMAND_LINE, S, 2, SEQUENCE, TGT) \
  OP(101, ATOM_CHECK, S, 2, OBJECT, OWN_RULE) \
  OP(102, LESS_IFW, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(103, GREATEREQ_IFW, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(104, EQUALS_IFW, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(105, NOTEQ_IFW, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(106, LESSEQ_IFW, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(107, GREATER_IFW, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(108, NOT_IFW, SJ, 3, OBJECT, NOT_REQUESTED) \
  OP(109, GLOBAL_INIT_CHECK, S, 2, OBJECT, OPCODE_ONLY) \
  OP(110, NOP2, N, 2, OBJECT, OPCODE_ONLY) \
  OP(111, MACHINE_FUNC, SSS, 4, OBJECT, AB_TGT) \
  OP(112, MACHINE_PROC, SS, 3, OBJECT, AB) \
  OP(113, ASSIGN_I, SS, 3, INTEGER, NOT_REQUESTED) \
  OP(114, RHS_SUBS_I, SSS, 4, INTEGER, NOT_REQUESTED) \
  OP(115, PLUS_I, SSS, 4, INTEGER, NOT_REQUESTED) \
  OP(116, MINUS_I, SSS, 4, INTEGER, NOT_REQUESTED) \
  OP(117, PLUS1_I, SSS, 4, INTEGER, NOT_REQUESTED) \
  OP(118, ASSIGN_SUBS_I, SSS, 4, OBJECT, NOT_REQUESTED) \
  OP(119, LESS_IFW_I, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(120, GREATEREQ_IFW_I, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(121, EQUALS_IFW_I, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(122, NOTEQ_IFW_I, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(123, LESSEQ_IFW_I, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(124, GREATER_IFW_I, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(125, FOR_I, LOOP, 7, OBJECT, NOT_REQUESTED) \
  OP(126, ABORT, S, 2, OBJECT, A) \
  OP(127, PEEK, SS, 3, OBJECT, A_TGT_INT) \
  OP(128, POKE, SS, 3, OBJECT, AB) \
  OP(129, CALL, S, 2, OBJECT, A) \
  OP(130, PIXEL, SS, 3, OBJECT, AB) \
  OP(131, GET_PIXEL, SS, 3, OBJECT, A_TGT) \
  OP(132, MEM_COPY, SSS, 4, OBJECT, ABC) \
  OP(133, MEM_SET, SSS, 4, OBJECT, ABC) \
  OP(134, C_PROC, SSS, 4, OBJECT, AB_ROUTINE) \
  OP(135, C_FUNC, SSSS, 5, OBJECT, AB_ROUTINE_TGT) \
  OP(136, ROUTINE_ID, RID, 6, INTEGER, OWN_RULE) \
  OP(137, CALL_BACK_RETURN, NONE, 1, OBJECT, OPCODE_ONLY) \
  OP(138, CALL_PROC, SS, 3, OBJECT, OWN_RULE) \
  OP(139, CALL_FUNC, SSS, 4, OBJECT, OWN_RULE) \
  OP(140, POKE4, SS, 3, OBJECT, AB) \
  OP(141, PEEK4S, SS, 3, OBJECT, A_TGT_INT) \
  OP(142, PEEK4U, SS, 3, OBJECT, A_TGT_INT) \
  OP(143, SC1_AND, SSJ, 4, OBJECT, OWN_RULE) \
  OP(144, SC2_AND, SS, 3, OBJECT, OWN_RULE) \
  OP(145, SC1_OR, SSJ, 4, OBJECT, OWN_RULE) \
  OP(146, SC2_OR, SS, 3, OBJECT, OWN_RULE) \
  OP(147, SC2_NULL, INTERNAL, 0, OBJECT, OWN_RULE) \
  OP(148, SC1_AND_IF, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(149, SC1_OR_IF, SSJ, 4, OBJECT, NOT_REQUESTED) \
  OP(150, ASSIGN_SUBS2, INTERNAL, 0, OBJECT, OWN_RULE) \
  OP(151, ASSIGN_OP_SUBS, SSS, 4, OBJECT, OWN_RULE) \
  OP(152, ASSIGN_OP_SLICE, SSSS, 5, OBJECT, OWN_RULE) \
  OP(153, PROFILE, S, 2, OBJECT, A) \
  OP(154, XOR, SSS, 4, OBJECT, AB_TGT_INT) \
  OP(155, EQUAL, SSS, 4, INTEGER, AB_TGT) \
  OP(156, SYSTEM_EXEC, SSS, 4, INTEGER, AB_TGT) \
  OP(157, PLATFORM, S, 2, INTEGER, OWN_RULE) \
  OP(158, END_PARAM_CHECK, INTERNAL, 0, OBJECT, OPCODE_ONLY) \
  OP(159, CONCAT_N, LIST, 0, SEQUENCE, OWN_RULE) \
  OP(160, NOPWHILE, NONE, 1, OBJECT, OPCODE_ONLY) \
  OP(161, NOP1, NONE, 1, OBJECT, OPCODE_ONLY) \
  OP(162, PLENGTH, SS, 3, INTEGER, NOT_REQUESTED) \
  OP(163, LHS_SUBS1, SSSS, 5, OBJECT, OWN_RULE) \
  OP(164, PASSIGN_SUBS, SSS, 4, OBJECT, OWN_RULE) \
  OP(165, PASSIGN_SLICE, SSSS, 5, OBJECT, OWN_RULE) \
  OP(166, PASSIGN_OP_SUBS, SSS, 4, OBJECT, OWN_RULE) \
  OP(167, PASSIGN_OP_SLICE, SSSS, 5, OBJECT, OWN_RULE) \
  OP(168, LHS_SUBS1_COPY, SSSS, 5, OBJECT, OWN_RULE) \
  OP(169, TASK_CREATE, SSS, 4, ATOM, AB_TGT) \
  OP(170, TASK_SCHEDULE, SS, 3, OBJECT, AB) \
  OP(171, TASK_YIELD, NONE, 1, OBJECT, OPCODE_ONLY) \
  OP(172, TASK_SELF, S, 2, ATOM, OWN_RULE) \
  OP(173, TASK_SUSPEND, S, 2, OBJECT, A) \
  OP(174, TASK_LIST, S, 2, SEQUENCE, TGT) \
  OP(175, TASK_STATUS, SS, 3, INTEGER, A_TGT_INT) \
  OP(176, TASK_CLOCK_STOP, NONE, 1, OBJECT, OPCODE_ONLY) \
  OP(177, TASK_CLOCK_START, NONE, 1, OBJECT, OPCODE_ONLY) \
  OP(178, FIND_FROM, SSSS, 5, INTEGER, ABC_TGT) \
  OP(179, MATCH_FROM, SSSS, 5, INTEGER, ABC_TGT)

// Opcode numbers live in their own namespace: several (IF, ELSE, FOR, ...) share names with tokens.
namespace op {
enum Opcode : int32_t {
#define OP(num, name, shape, len, kind, emit) name = num,
  TX_OPCODES
#undef OP
};
}  // namespace op

constexpr int kMaxOpcode = 179;

struct OpInfo {
  const char* name;
  Shape shape;
  uint8_t len;     // words including the opcode; 0 for LIST, CALL and INTERNAL
  Kind kind;
  Emit emit;
};

// Indexed by opcode number; entry 0 is unused.
extern const OpInfo op_info[kMaxOpcode + 1];

// Result kind of an opcode; OBJECT for anything outside the table.
inline Kind result_kind(int32_t o) {
  return o >= 1 && o <= kMaxOpcode ? op_info[o].kind : Kind::OBJECT;
}

// Twins at fixed distances. The relations LESS .. GREATER and NOT have jump-if-false forms
// (LESS_IFW .. NOT_IFW) at one distance, the relations integer jump-if-false forms
// (LESS_IFW_I .. GREATER_IFW_I) at another: the emitter rewrites a comparison whose
// result is only tested into its twin.
constexpr int32_t kIfwDistance = op::LESS_IFW - op::LESS;
constexpr int32_t kIfwIntDistance = op::LESS_IFW_I - op::LESS;
constexpr bool has_jump_if_false_form(int32_t o) { return o >= op::LESS && o <= op::NOT; }
// The jump-if-false form of a relation or NOT; `ints`: both operands are known integers.
constexpr int32_t jump_if_false_form(int32_t o, bool ints) {
  return o + (ints && o != op::NOT ? kIfwIntDistance : kIfwDistance);
}
static_assert(op::GREATER - op::LESS == 5 && op::NOT == op::GREATER + 1);
static_assert(jump_if_false_form(op::GREATER, false) == op::GREATER_IFW &&
              jump_if_false_form(op::NOT, false) == op::NOT_IFW &&
              jump_if_false_form(op::NOT, true) == op::NOT_IFW &&
              jump_if_false_form(op::GREATER, true) == op::GREATER_IFW_I);
