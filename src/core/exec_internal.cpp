// The dispatch loop's out-of-line steps: traced lines, loop ends that are not over integers,
// and the failing checks (bad opcodes, type checks, unassigned variables).
#include "core/arith.h"
#include "core/exec_internal.h"
#include "core/exec_services.h"
#include "core/exec_state.h"
#include "core/opcodes.h"

// ---- STARTLINE of a traced line ----
void traced_line(int32_t n) {
  current_traced_line = n;
  if (file_trace) svc_trace_file_line(n);
  trace_ring[trace_ring_next] = n;
  trace_ring_next = (trace_ring_next + 1) % kTraceRing;
  any_line_traced = true;
  bool skip_ended = false;
  if (trace_stop_line != kNoStopLine) {
    int32_t depth = call_depth();
    skip_ended = (n > trace_stop_line && depth == trace_stop_depth) || depth < trace_stop_depth;
  }
  if (trace_on || skip_ended) {
    trace_on = true;
    trace_stop_line = kNoStopLine;
    svc_trace_step(n, skip_ended);
  }
}

// ---- loop ends of loops that are not over integers ----
bool general_loop_end(object* var, object lim, object inc, bool down) {
  object v = (IS_INT(*var) && IS_INT(inc)) ? int_add(*var, inc) : binary_op(op::PLUS, *var, inc);
  bool done = relation_holds(down ? op::LESS : op::GREATER, v, lim);
  if (done) {
    release(v);
    return false;
  }
  object old = *var;
  *var = v;
  release(old);
  return true;
}

bool increment_negative(object inc) {
  if (IS_INT(inc)) return inc < 0;
  return atom_value(inc) < 0.0;
}

// ---- failing checks ----
[[noreturn]] void bad_opcode(int32_t opcode, uint32_t at_pc) {
  exec_state.tpc = at_pc;
  run_fatal("Runtime bad opcode (%d) at %lx", opcode, (unsigned long)at_pc);
}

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
