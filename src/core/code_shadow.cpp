#include "core/code_shadow.h"

#include <sys/mman.h>
#include <cstring>

#include "core/executor.h"
#include "core/fatal_entry.h"
#include "core/linear_memory.h"
#include "core/record_codes.h"
#include "core/symbol_record.h"

intptr_t code_shadow_delta = 0;

namespace {

uint8_t* shadow_base = nullptr;
uint64_t shadow_size = 0;

// The shadow word of the code word at offset off.
int32_t* shadow_at(uint32_t off) { return reinterpret_cast<int32_t*>(shadow_base + off); }

// Whether there is a shadow to write [off, off + bytes) to.
bool need_room(uint32_t off, uint64_t bytes) {
  init_code_shadow();
  if (!shadow_base) return false;
  if (uint64_t(off) + bytes > shadow_size) run_fatal("Your program has run out of memory.\nOne moment please...");
  return true;
}

// Words of the loaded instruction at code[i] (operands already converted).
int instruction_words(const int32_t* code, int i) {
  const OpInfo& oi = op_info[code[i]];
  if (oi.shape == Shape::CALL) {
    const SymRec* r = at<SymRec>(uint32_t(code[i + 1]));
    return 2 + r->num_args + (r->token != TOK_PROC ? 1 : 0);
  }
  if (oi.shape == Shape::LIST) return code[i + 1] + 3;
  return oi.len;
}

// 1, 2, 3 for PLUS, MINUS, MULTIPLY (the order of the chains); 0 otherwise.
int32_t chain_index(int32_t o) {
  return o == op::PLUS ? 1 : o == op::MINUS ? 2 : o == op::MULTIPLY ? 3 : 0;
}

// Which operand of the two-operand instruction at code[j] is v: 1, 2, or 0 for neither.
int32_t operand_position(const int32_t* code, int j, int32_t v) {
  return code[j + 1] == v ? 1 : code[j + 2] == v ? 2 : 0;
}

bool is_temporary(int32_t rec) { return rec != 0 && at<SymRec>(uint32_t(rec))->mode == M_TEMP; }

// The loop form for a step of variable v by 1 whose loop jumps back to `head`, or 0: the
// head tests v against another value with LESS or LESSEQ (fused with SC1_AND_IF on the
// relation's temporary) or with LESS_IFW_I or LESSEQ_IFW_I.
int32_t pick_loop(const int32_t* code, int n, int32_t v, uint32_t head) {
  const uint32_t block = uint32_t(reinterpret_cast<const uint8_t*>(code) - lm::base);
  if (head < block + 4 || head + 4 * 8 > block + 4 * (uint32_t(n) + 1)) return 0;
  const int32_t* q = at<const int32_t>(head);
  if (q[1] != v || q[2] == v) return 0;
  if ((q[0] == op::LESS || q[0] == op::LESSEQ) && q[4] == op::SC1_AND_IF && q[5] == q[3] &&
      q[3] != v && is_temporary(q[3]))
    return q[0] == op::LESS ? fused::PLUS1_I_LESS_AND : fused::PLUS1_I_LESSEQ_AND;
  if (q[0] == op::LESS_IFW_I) return fused::PLUS1_I_LESS_IFW_I;
  if (q[0] == op::LESSEQ_IFW_I) return fused::PLUS1_I_LESSEQ_IFW_I;
  return 0;
}

// The fused opcode for the instruction at code[i] and the one at code[j] (n words), or 0.
// A chain needs only that the second reads the first's result once (its other operand is
// another variable): both results are still stored. An atom check fuses with the arithmetic (or element read) that wrote its variable. A
// relation fuses with the jump that tests its result only when that result is a temporary
// that nothing else reads: the fused form may leave the temporary as it was.
int32_t pick_pair(const int32_t* code, int n, int i, int j) {
  const int32_t first = code[i], second = code[j];
  const int32_t target = code[i + 3];
  if (second == op::ATOM_CHECK) {
    if (code[j + 1] != target) return 0;
    switch (first) {
      case op::PLUS: return fused::PLUS_ATOM;
      case op::MINUS: return fused::MINUS_ATOM;
      case op::MULTIPLY: return fused::MULTIPLY_ATOM;
      case op::DIVIDE: return fused::DIVIDE_ATOM;
      case op::RHS_SUBS: return fused::RHS_SUBS_ATOM;
      default: return 0;
    }
  }
  if (second == op::INTEGER_CHECK) {
    if (code[j + 1] != target) return 0;
    return first == op::PLUS ? fused::PLUS_INTEGER : first == op::MINUS ? fused::MINUS_INTEGER : 0;
  }
  if (second == op::ENDWHILE || second == op::ELSE || second == op::EXIT) {
    if (first == op::PLUS1_I && second == op::ENDWHILE) {
      if (int32_t f = pick_loop(code, n, target, uint32_t(code[j + 1]))) return f;
    }
    switch (first) {
      case op::PLUS1_I: return fused::PLUS1_I_JUMP;
      case op::PLUS_I: return fused::PLUS_I_JUMP;
      case op::MINUS_I: return fused::MINUS_I_JUMP;
      default: return 0;
    }
  }
  if (second == op::ASSIGN_SUBS && code[j + 3] == target && code[j + 1] != target &&
      code[j + 2] != target) {
    switch (first) {
      case op::PLUS: return fused::PLUS_STORE;
      case op::MINUS: return fused::MINUS_STORE;
      case op::MULTIPLY: return fused::MULTIPLY_STORE;
      default: return 0;
    }
  }
  if (first == op::RHS_SUBS && chain_index(second)) {
    const int32_t other = code[j + 1] == target ? code[j + 2] : code[j + 1];
    const int32_t pos = operand_position(code, j, target);
    if (pos == 0 || other == target) return 0;
    const bool check = j + 5 <= n && code[j + 4] == op::ATOM_CHECK && code[j + 5] == code[j + 3];
    return fused::kReads + ((chain_index(second) - 1) * 2 + (pos - 1)) * 2 + (check ? 1 : 0);
  }
  if (first == op::RHS_SUBS && second >= op::LESS_IFW && second <= op::GREATER_IFW) {
    const int32_t rel = second - op::LESS_IFW;
    if (code[j + 1] == target && code[j + 2] != target) return fused::RHS_LESS_1 + rel;
    if (code[j + 2] == target && code[j + 1] != target) return fused::RHS_LESS_2 + rel;
    return 0;
  }
  if (int32_t c = chain_index(first); c && second >= op::LESS && second <= op::GREATER) {
    // The relation overwrites t, so the arithmetic's own result is never read again.
    const int k = j + 4;
    if (k + 2 > n || code[j + 1] != target || code[j + 2] == target || code[j + 3] != target ||
        !is_temporary(target) || (code[k] != op::IF && code[k] != op::WHILE) || code[k + 1] != target)
      return 0;
    return fused::kTests + (c - 1) * 6 + (second - op::LESS);
  }
  if (int32_t c = chain_index(first)) {
    const int32_t second_index = chain_index(second);
    if (second_index == 0 && second != op::DIVIDE) return 0;
    const int32_t other = code[j + 1] == target ? code[j + 2] : code[j + 1];
    const int32_t pos = operand_position(code, j, target);
    if (pos == 0 || other == target) return 0;
    const bool check = j + 5 <= n && code[j + 4] == op::ATOM_CHECK && code[j + 5] == code[j + 3];
    const int32_t s = second == op::DIVIDE ? 3 : second_index - 1;
    return fused::kChains + (((c - 1) * 4 + s) * 2 + (pos - 1)) * 2 + (check ? 1 : 0);
  }
  if (first < op::LESS || first > op::GREATER) return 0;
  if (code[j + 1] != target || !is_temporary(target)) return 0;
  const int32_t rel = first - op::LESS;
  switch (second) {
    case op::IF:
    case op::WHILE: return fused::LESS_IF + rel;
    case op::SC1_AND_IF: return fused::LESS_AND + rel;
    case op::SC1_OR_IF: return fused::LESS_OR + rel;
    default: return 0;
  }
}

// The triple for the instructions at code[i], code[i + 4] and code[i + 8], or 0: a chain
// whose two instructions write the same temporary t, then PLUS, MINUS or MULTIPLY reading t
// once into a variable v (another, or t again), then v's atom check or an element
// assignment of v. t keeps the second's result unless v is t.
int32_t pick_triple(const int32_t* code, int n, int i) {
  const int j = i + 4, k = i + 8;
  if (k + 5 > n) return 0;
  const int32_t c1 = chain_index(code[i]), c2 = chain_index(code[j]);
  const int32_t t = code[i + 3], v = code[k + 3];
  if (!c1 || !c2 || !chain_index(code[k]) || code[j + 3] != t || !is_temporary(t))
    return 0;
  // what follows: v's atom check, or the element assignment of v (by no index of t or v)
  bool store = false;
  if (code[k + 4] == op::ASSIGN_SUBS && k + 7 <= n) {
    const int32_t s = code[k + 5], x = code[k + 6];
    if (code[k + 7] != v || s == v || x == v || s == t || x == t) return 0;
    store = true;
  } else if (code[k + 4] != op::ATOM_CHECK || code[k + 5] != v) {
    return 0;
  }
  const int32_t pos2 = operand_position(code, j, t);
  const int32_t pos3 = operand_position(code, k, t);
  if (!pos2 || !pos3 || code[j + 1] == code[j + 2] || code[k + 1] == code[k + 2]) return 0;
  return fused::kTriples +
         ((((c1 - 1) * 3 + (c2 - 1)) * 2 + (store ? 1 : 0)) * 2 + (pos2 - 1)) * 2 + (pos3 - 1);
}

}  // namespace

void init_code_shadow() {
  static bool done = false;
  if (done) return;
  done = true;
  // The shadow mirrors the mapping inside the linear memory's own reservation, with
  // inaccessible room up to 4 GiB and a guard beyond it: the dispatch loop reads an opcode
  // at any code position a program can write (jump targets, return addresses) without a
  // check, and that read must stay in space we own. Unreserved like the linear memory: only
  // the pages that mirror code are ever touched. Without room for it (a limited address
  // space) the loop reads and checks the IL itself and runs no fused pairs.
  if (lm::shadow_area &&
      mprotect(lm::shadow_area, lm::size, PROT_READ | PROT_WRITE) == 0) {
    shadow_base = lm::shadow_area;
    shadow_size = lm::size;
    code_shadow_delta = shadow_base - lm::base;
    return;
  }
  sampled_dispatch = true;
}

// The dispatch loop indexes its table with a shadow word unchecked, so words mirrored here
// (which need not be instructions) reach the shadow only as table entries, others as 0.
void shadow_words(uint32_t off, uint32_t words) {
  if (!need_room(off, 4ull * words)) return;
  for (uint32_t k = 0; k < words; ++k) {
    const int32_t w = at<int32_t>(off)[k];
    shadow_at(off)[k] = w >= 1 && w <= kMaxOpcode ? w : 0;
  }
}

void shadow_code_block(uint32_t code_block) {
  const int32_t* code = at<const int32_t>(code_block);
  const int32_t n = code[0];
  if (!need_room(code_block, 4ull * (uint32_t(n) + 1))) return;
  // Operand words stay 0 (`bad`): a jump or return a program has bent into the middle of an
  // instruction is reported by the IL word there, as the checking loop reports it.
  int32_t* shadow = shadow_at(code_block);
  std::memset(shadow, 0, 4ull * (uint32_t(n) + 1));
  int i = 1;
  while (i <= n) {
    const int len = instruction_words(code, i);
    const int j = i + len;
    shadow[i] = code[i];
    if (j <= n && len == 4) {
      if (int32_t f = pick_triple(code, n, i)) shadow[i] = f;
      else if (int32_t f = pick_pair(code, n, i, j)) shadow[i] = f;
    }
    i = j;
  }
}

void rewrite_opcode(uint32_t off, int32_t op) {
  store32(off, uint32_t(op));
  if (shadow_base && uint64_t(off) + 4 <= shadow_size) *shadow_at(off) = (op >= 1 && op <= kMaxOpcode) ? op : 0;
}

void shadow_self_calls(const SymRec* r, int32_t form, int32_t ret_form) {
  if (!shadow_base || !r->code) return;
  const uint32_t block = r->code - 4;
  const int32_t* code = at<const int32_t>(block);
  const int32_t n = code[0];
  if (uint64_t(block) + 4ull * (uint32_t(n) + 1) > shadow_size) return;
  int32_t* shadow = shadow_at(block);
  const int32_t self = int32_t(off_of(r));
  bool calls_itself = false;
  for (int i = 1; i <= n; i += instruction_words(code, i)) {
    if (code[i] != op::PROC || shadow[i] != op::PROC) continue;
    if (code[i + 1] == self) {
      shadow[i] = form;
      calls_itself = true;
    } else {
      shadow[i] = call_form::PROC_OTHER;
    }
  }
  if (calls_itself && !ret_form) return;
  for (int i = 1; i <= n; i += instruction_words(code, i)) {
    const int32_t o = code[i];
    if ((o != op::RETURNF && o != op::RETURNP) || code[i + 1] != self || shadow[i] != o) continue;
    if (o == op::RETURNF) shadow[i] = calls_itself ? ret_form : call_form::RETURNF_PLAIN;
    else if (!calls_itself) shadow[i] = call_form::RETURNP_PLAIN;
  }
}
