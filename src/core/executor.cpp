// The dispatch loop. Operands are linear-memory offsets of symbol records (whose first word
// is the value) or of code words; `B` holds the linear-memory base so that an operand costs
// one add. Integer cases are done inline; everything else goes to the general routines.
//
// Rules every handler keeps (the handlers are in the exec_*.inc files):
//  1. The instruction pointer lives in the local `pc`; exec_state.tpc is the position the
//     rest of the system sees. Store it (SET_TPC) before anything that allocates, may fail,
//     calls a service or machine code, or may switch tasks: the error report, the trace
//     screen and a task switch read it, never `pc`. Integer paths that can do none of these
//     skip it. TASK_YIELD stores the resume position (the next instruction) instead.
//  2. After a service that may switch tasks or end one (TASK_YIELD, a routine's last
//     return), execution continues at exec_state.tpc, which the service set.
//  3. Releasing a value never fails and needs no tpc; a value is released only after the
//     word that held it has been overwritten, since freeing may reach other blocks.
//  4. Who owns a reference after a store:
//     - STORE(k, x) hands x to the target: x is a fresh result (of an operation or a
//       service) or a value the handler has just add_ref'd (ASSIGN, an element read by
//       RHS_SUBS); the target's old value is released.
//     - STORE_DBL writes a double result into a target that alone holds a double, in place;
//       otherwise the target gets a new double with count 1.
//     - A parameter gets its own reference to its argument; the caller keeps its own.
//       A saved frame takes the slot values over without counting and gives them back.
//     - Service arguments are borrowed (a service that keeps one adds a reference); the
//       object a service returns is owned by the caller and goes to the target by STORE.
//     - RETURNF takes a reference to its value before the routine's slots are released (the
//       value may be one of them) and hands it to the caller's target.
//     - An element stored into a sequence carries a reference the sequence owns.
//  5. Integer work never allocates; doubles come from the double cache (new_double(B, d)).
#include "core/executor.h"

#include <cstring>

#include "core/arith.h"
#include "core/code_shadow.h"
#include "core/compare.h"
#include "core/exec_frames.h"
#include "core/exec_internal.h"
#include "core/exec_services.h"
#include "core/exec_state.h"
#include "core/fatal_entry.h"
#include "core/interrupts.h"
#include "core/opcodes.h"
#include "core/random.h"
#include "core/seqops.h"
#include "core/slices.h"
#include "core/subscripts.h"

const int32_t* volatile dispatch_position = nullptr;
bool sampled_dispatch = false;

namespace {

// kSampled: the loop stores each instruction's address in dispatch_position as it starts it
// (the time profile's variant; the plain loop pays nothing for it).
template <bool kSampled>
void run_il(uint32_t start) {
  // `labels` is the live table, which an interrupt request points wholly at `stop`. Its
  // address is passed on below, so every dispatch reads it afresh (stores and calls may
  // change it, as far as the compiler knows).
#define TX_LABELS                                \
  {                                              \
    &&bad,                                       \
    TX_OPCODES                                   \
    TX_FUSED_PAIRS                               \
    TX_CALL_FORMS                                \
  }
#define OP(num, name, shape, len, kind, emit) &&op_##name,
#define FUSED(name, first, second) &&fused_##name,
#define CALL_FORM(name) &&call_##name,
  static void* labels[kMaxShadowOp + 1] = TX_LABELS;
  static void* const plain[kMaxShadowOp + 1] = TX_LABELS;
#undef CALL_FORM
#undef FUSED
#undef OP
#undef TX_LABELS
  if (start == 0) {
    // The first call only hands the tables over.
    interrupt_register_table(labels, plain, &&stop, kMaxShadowOp + 1);
    return;
  }
  executing = true;
  exec_state.tpc = start;
  uint8_t* const B = lm::base;
  const intptr_t shadow = code_shadow_delta;
  const int32_t* pc = reinterpret_cast<const int32_t*>(B + start);

// Operand word k, the value of the symbol it names, and the symbol record itself.
#define W(k) uint32_t(pc[k])
#define V(k) (*reinterpret_cast<object*>(B + W(k)))
#define SYM(k) reinterpret_cast<SymRec*>(B + W(k))
#define CODE(off) reinterpret_cast<const int32_t*>(B + (off))
#define PC_OFF() uint32_t(reinterpret_cast<const uint8_t*>(pc) - B)
#define SET_TPC() (exec_state.tpc = PC_OFF())
// The opcode comes from the shadow, which holds only opcodes the table has (0 for a word the
// loader never saw, which is `bad`). The time profile's variant reads and checks the IL
// itself and runs no fused pairs, so each sample names the instruction being run.
#define DISPATCH()                                                                 \
  do {                                                                             \
    if constexpr (kSampled) {                                                      \
      dispatch_position = pc;                                                      \
      uint32_t o_ = uint32_t(*pc);                                                 \
      goto* (o_ <= uint32_t(kMaxOpcode) ? labels[o_] : &&bad);                     \
    } else {                                                                       \
      goto* labels[*reinterpret_cast<const uint32_t*>(                             \
          reinterpret_cast<const uint8_t*>(pc) + shadow)];                         \
    }                                                                              \
  } while (0)
#define NEXT(n) \
  do {          \
    pc += (n);  \
    DISPATCH(); \
  } while (0)
#define JUMP(k)         \
  do {                  \
    pc = CODE(W(k));    \
    DISPATCH();         \
  } while (0)
// Block access, reference counting and the double cache through B, which stays in a
// register: the shared inline helpers of object.h and alloc.h take it as an argument.
#define SEQB(x) reinterpret_cast<SeqBlock*>(B + (uint32_t(x) << 3))
// Element i of block b, its offset wrapped at 32 bits (see elem_ptr).
#define ELEM(b, i) (*elem_ptr(B, (b), (i)))

// Stores a new value into the target symbol at operand k, releasing the old one.
#define STORE(k, x)              \
  do {                           \
    object* t_ = &V(k);          \
    object n_ = (x);             \
    object o_ = *t_;             \
    *t_ = n_;                    \
    release(B, o_);                 \
  } while (0)

// A double whose only reference is the word it was read from: its block may take a new
// value in place.
#define OWN_DBL(o) (IS_DBL(o) && ref_count(B, o) == 1)

// Stores a double result: a target that holds the only reference to a double takes the
// new value in place, which saves the allocation of a block and the freeing of another.
// Only a fresh block can fail (out of memory), so tpc is set on that path alone.
#define STORE_DBL(k, d)                                                       \
  do {                                                                        \
    double d_ = (d);                                                          \
    object* t_ = &V(k);                                                       \
    object o_ = *t_;                                                          \
    if (OWN_DBL(o_)) {                                                        \
      std::memcpy(B + (uint32_t(o_) << 3), &d_, sizeof d_);                   \
    } else {                                                                  \
      SET_TPC();                                                              \
      *t_ = new_double(B, d_);                                                \
      release(B, o_);                                                            \
    }                                                                         \
  } while (0)

// Both words are double references (NOVALUE excluded): one subtraction and compare each.
#define BOTH_DBL(a, b) \
  ((uint32_t(a) - 0xA0000000u) < 0x1FFFFFFFu && (uint32_t(b) - 0xA0000000u) < 0x1FFFFFFFu)
#define ONE_DBL(a) ((uint32_t(a) - 0xA0000000u) < 0x1FFFFFFFu)
// The value of a double reference.
#define DVAL(x) (*reinterpret_cast<const double*>(B + (uint32_t(x) << 3)))
// Both words are numbers (integers or doubles, NOVALUE excluded), and a number's value. An
// integer is exact as a double, so a relation of the two values is the relation of the atoms.
#define IS_NUM(x) (uint32_t(x) - 0xA0000000u < 0x1FFFFFFFu || IS_INT(x))
#define BOTH_NUM(a, b) (IS_NUM(a) && IS_NUM(b))
#define NUM(x) (IS_INT(x) ? double(int32_t(x)) : DVAL(x))

  DISPATCH();

bad:
  bad_opcode(*pc, PC_OFF());

// Between two instructions on request (Control-C, a termination signal): every value is in
// place, so the hook may end the run here.
stop:
  interrupt_stop(PC_OFF());
  DISPATCH();

#include "core/exec_ops.inc"
#include "core/exec_sequences.inc"
#include "core/exec_control.inc"
#include "core/exec_service_ops.inc"
#include "core/exec_fused.inc"

#undef W
#undef V
#undef SYM
#undef CODE
#undef PC_OFF
#undef SET_TPC
#undef DISPATCH
#undef NEXT
#undef JUMP
#undef STORE
#undef STORE_DBL
#undef STORE_INT_OR_DBL
#undef OWN_DBL
#undef SEQB
#undef ELEM
#undef BOTH_DBL
#undef ONE_DBL
#undef DVAL
#undef IS_NUM
#undef BOTH_NUM
#undef NUM
}

}  // namespace

void execute(uint32_t start) {
  if (start == 0) return;
  init_code_shadow();
  static const bool registered = (run_il<true>(0), run_il<false>(0), true);
  (void)registered;
  if (sampled_dispatch) run_il<true>(start);
  else run_il<false>(start);
}
