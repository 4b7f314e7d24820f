// Loop ends of loops that are not over integers.
#include "core/arith.h"
#include "core/exec_internal.h"
#include "core/opcodes.h"

// Steps a loop variable, which keeps its old value when the sum passes the limit.
bool general_loop_end(object* var, object lim, object inc, bool down) {
  object v = (IS_INT(*var) && IS_INT(inc)) ? int_add(*var, inc) : binary_op(op::PLUS, *var, inc);
  // Equality continues: going up to 1.0, a sum of 1.0 runs and 1.5 ends.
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

