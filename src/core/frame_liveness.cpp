// A backward liveness pass over a routine's loaded code, restricted to its temporaries.
#include "core/frame_liveness.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "core/exec_state.h"
#include "core/loader.h"
#include "core/opcodes.h"

namespace {

// Stores into their last operand that release the old value and read nothing else of it:
// such a store ends the life of the temporary's old value. The integer forms (ASSIGN_I,
// PLUS_I, RHS_SUBS_I, ...) overwrite without releasing and so count as reading it.
bool last_operand_is_plain_store(int32_t o) {
  switch (op_info[o].emit) {
    case Emit::A_TGT: case Emit::A_TGT_INT: case Emit::AB_TGT: case Emit::AB_TGT_INT:
    case Emit::AB_ROUTINE_TGT: case Emit::ABC_TGT: case Emit::TGT:
      return true;
    default:
      break;
  }
  switch (o) {
    case op::PLUS: case op::MINUS: case op::MULTIPLY: case op::DIVIDE: case op::UMINUS:
    case op::PLUS1: case op::DIV2: case op::FLOOR_DIV: case op::FLOOR_DIV2: case op::FLOOR:
    case op::POWER: case op::RHS_SUBS: case op::ASSIGN: case op::RIGHT_BRACE_N:
    case op::RIGHT_BRACE_2: case op::CONCAT_N:
      return true;
    default:
      return false;
  }
}

struct Insn {
  int32_t at;                   // word index of the opcode (1-based)
  std::vector<int32_t> uses;    // temporaries read (indexes)
  int32_t def = -1;             // temporary whose old value dies here
  int32_t target = -1;          // temporary the instruction stores into
  std::vector<int32_t> succ;    // instruction indexes that may follow
  bool self_call = false;
};

}  // namespace

std::vector<bool> temps_kept_across_self_calls(const SymRec* r, const std::vector<uint32_t>& temps) {
  const size_t nt = temps.size();
  std::vector<bool> all(nt, true);
  if (nt == 0 || !r->code) return all;
  std::unordered_map<uint32_t, int32_t> temp_index;
  for (size_t k = 0; k < nt; ++k) temp_index[temps[k]] = int32_t(k);
  auto temp_of = [&](int32_t w) {
    auto it = temp_index.find(uint32_t(w));
    return it == temp_index.end() ? -1 : it->second;
  };

  const int32_t* code = at<int32_t>(r->code) - 1;   // code[i] is word i
  const int32_t n = code[0];
  const uint32_t self = off_of(r);
  std::vector<Insn> ins;
  std::vector<int32_t> insn_at(size_t(n) + 2, -1);   // word index -> instruction index
  std::vector<std::vector<uint32_t>> jumps;            // jump targets (code offsets) per insn
  for (int32_t i = 1; i <= n;) {
    const int32_t o = code[i];
    if (o < 1 || o > kMaxOpcode || op_info[o].shape == Shape::INTERNAL) return all;
    const OpInfo& oi = op_info[o];
    std::string kinds;
    if (oi.shape == Shape::CALL) {
      if (i + 1 > n) return all;
      const SymRec* callee = at<SymRec>(uint32_t(code[i + 1]));
      kinds = "S" + std::string(size_t(std::max(0, callee->num_args)), 'S');
      if (callee->token != TOK_PROC) kinds += 'S';
    } else if (oi.shape == Shape::LIST) {
      if (i + 1 > n || code[i + 1] < 0 || code[i + 1] > n) return all;
      kinds = "N" + std::string(size_t(code[i + 1]) + 1, 'S');
    } else {
      kinds = shape_operand_kinds(oi.shape);
    }
    const int32_t len = 1 + int32_t(kinds.size());
    if (int64_t(i) + len - 1 > n) return all;
    Insn in;
    in.at = i;
    std::vector<uint32_t> targets;
    int32_t last_s = 0;
    for (int32_t k = 1; k < len; ++k)
      if (kinds[size_t(k - 1)] == 'S') last_s = k;
    // A call's target is stored by the return; a procedure call has none.
    const bool call_target = oi.shape == Shape::CALL && at<SymRec>(uint32_t(code[i + 1]))->token != TOK_PROC;
    const bool plain_store = last_s != 0 && (oi.shape == Shape::CALL ? call_target : last_operand_is_plain_store(o));
    for (int32_t k = 1; k < len; ++k) {
      const char kind = kinds[size_t(k - 1)];
      if (kind == 'J') targets.push_back(uint32_t(code[i + k]));
      if (kind != 'S') continue;
      const int32_t t = temp_of(code[i + k]);
      if (t < 0) continue;
      if (k == last_s && plain_store) in.def = in.target = t;
      else in.uses.push_back(t);
    }
    // TYPE_CHECK reads the target of the call before it.
    if (o == op::TYPE_CHECK && i > 1) {
      const int32_t t = temp_of(code[i - 1]);
      if (t >= 0) in.uses.push_back(t);
    }
    in.self_call = o == op::PROC && uint32_t(code[i + 1]) == self;
    // A store that also reads its target keeps the value alive.
    if (in.def >= 0 && std::find(in.uses.begin(), in.uses.end(), in.def) != in.uses.end()) in.def = -1;
    insn_at[size_t(i)] = int32_t(ins.size());
    ins.push_back(std::move(in));
    jumps.push_back(std::move(targets));
    i += len;
  }
  // Successors: the next instruction unless control never falls through, and jump targets.
  for (size_t x = 0; x < ins.size(); ++x) {
    const int32_t o = code[ins[x].at];
    const bool falls = !(o == op::ELSE || o == op::EXIT || o == op::ENDWHILE || o == op::RETURNF ||
                         o == op::RETURNP || o == op::RETURNT || o == op::BADRETURNF ||
                         o == op::ABORT || o == op::CALL_BACK_RETURN);
    if (falls && x + 1 < ins.size()) ins[x].succ.push_back(int32_t(x + 1));
    for (uint32_t target : jumps[x]) {
      if (target < r->code || (target - r->code) % 4 != 0) return all;
      const uint32_t w = (target - r->code) / 4 + 1;
      if (w > uint32_t(n) + 1) return all;
      if (w == uint32_t(n) + 1) continue;      // the end of the code
      if (insn_at[w] < 0) return all;
      ins[x].succ.push_back(insn_at[w]);
    }
  }
  // live_in[x] = uses(x) + (union of live_in of successors - def(x)), to a fixed point.
  std::vector<std::vector<bool>> live(ins.size(), std::vector<bool>(nt, false));
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t x = ins.size(); x-- > 0;) {
      std::vector<bool> in(nt, false);
      for (int32_t s : ins[x].succ)
        for (size_t k = 0; k < nt; ++k)
          if (live[size_t(s)][k]) in[k] = true;
      if (ins[x].def >= 0) in[size_t(ins[x].def)] = false;
      for (int32_t u : ins[x].uses) in[size_t(u)] = true;
      if (in != live[x]) {
        live[x] = std::move(in);
        changed = true;
      }
    }
  }
  // Kept: live at entry, or live after a self call (its own target excepted: the return
  // stores into it).
  std::vector<bool> kept = ins.empty() ? std::vector<bool>(nt, false) : live[0];
  for (size_t x = 0; x < ins.size(); ++x) {
    if (!ins[x].self_call) continue;
    for (int32_t s : ins[x].succ)
      for (size_t k = 0; k < nt; ++k)
        if (live[size_t(s)][k] && int32_t(k) != ins[x].target) kept[k] = true;
  }
  return kept;
}
