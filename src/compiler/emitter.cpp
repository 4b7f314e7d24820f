#include "compiler/emitter.h"

#include <unordered_map>

std::vector<int32_t> code, line_table, operand_stack, subscript_stack, forward_jumps;
int32_t last_op = -1, op_arg1 = 0, op_arg2 = 0, lhs_pointer_temp = 0, lhs_copy_temp = 0;
int32_t current_routine = 0, top_level_routine = 0, last_line = -1, temp_count = 0;
bool retargetable = false, in_lhs_subscript = false, constant_while = false;
const uint8_t op_result_kind[180] = {};

void gen_word(int32_t w) { code.push_back(w); }
void patch_word(int32_t i, int32_t w) { code[i - 1] = w; }
int32_t forward_jump() {
  gen_word(0);
  forward_jumps.push_back(int32_t(code.size()));
  return int32_t(code.size());
}
void push_operand(int32_t s) { operand_stack.push_back(s); last_op = -1; }
int32_t pop_operand() { int32_t s = operand_stack.back(); operand_stack.pop_back(); return s; }
int32_t top_operand() { return operand_stack.back(); }
void gen_op(int32_t) {}
bool known_integer(int32_t) { return false; }
bool known_sequence(int32_t) { return false; }
void release_temp(int32_t) {}
void keep_temp(int32_t) {}
void mark_integer(int32_t) {}
void begin_line(bool) {}
void straighten_jumps() { forward_jumps.clear(); }
void init_top_level() {}
void enter_top_level() {}
void leave_top_level() {}
void emitter_init() {}

namespace {
struct RoutineCode { std::vector<int32_t> code, linetab; };
std::unordered_map<int32_t, RoutineCode> routine_codes;
}
const std::vector<int32_t>* routine_code(int32_t s) {
  auto it = routine_codes.find(s);
  return it == routine_codes.end() ? nullptr : &it->second.code;
}
const std::vector<int32_t>* routine_linetab(int32_t s) {
  auto it = routine_codes.find(s);
  return it == routine_codes.end() ? nullptr : &it->second.linetab;
}
void store_routine_code(int32_t s, std::vector<int32_t> c, std::vector<int32_t> lt) {
  routine_codes[s] = {std::move(c), std::move(lt)};
}
