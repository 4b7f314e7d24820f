// Failing checks of the dispatch loop: bad opcodes, type checks, unassigned variables.
#include "core/exec_internal.h"
#include "core/exec_state.h"

// Turns failed checks of the dispatch loop into run-time errors, with bad_opcode publishing its
// position in tpc before reporting.
[[noreturn]] void bad_opcode(int32_t opcode, uint32_t at_pc) {
  exec_state.tpc = at_pc;
  run_fatal("Runtime bad opcode (%d) at %lx", opcode, (unsigned long)at_pc);
}

// Returns early for a nonzero integer or double; zero and sequences count as failure.
void type_check_result(object result, uint32_t var) {
  if (IS_INT(result)) {
    if (result != 0) return;
  } else if (IS_DBL(result)) {
    if (DBL_PTR(result)->value != 0.0) return;
  } else {
    use_sequence_type_check_prefix();
  }
  run_type_check_failure(at<SymRec>(var));
}

[[noreturn]] void no_value(uint32_t var) { no_value_error(at<const char>(at<SymRec>(var)->name)); }

