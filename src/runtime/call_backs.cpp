// Call-backs: host code that native routines call to run a routine of the program. Each is
// a libffi closure whose handler re-enters the executor on the current call stack, through
// a two-word fragment (the result record, then CALL_BACK_RETURN) as return address.
#include "runtime/call_backs.h"

#include <ffi.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/alloc.h"
#include "core/code_shadow.h"
#include "core/exec_state.h"
#include "core/executor.h"
#include "core/heap.h"
#include "core/opcodes.h"
#include "runtime/fatal.h"
#include "runtime/fault_guard.h"
#include "runtime/host_memory.h"
#include "runtime/machine_services.h"
#include "runtime/native_calls.h"

namespace {

constexpr int kMaxParameters = 9;

struct CallBack {
  SymRec* routine;
  int32_t id;
  ffi_cif cif;
  std::vector<ffi_type*> types;
  ffi_closure* closure;
  void* code;
};
std::vector<std::unique_ptr<CallBack>> call_backs;

// The fragment the routine returns to: word 0 the result record RETURNF fills, word 1
// CALL_BACK_RETURN (the return address).
uint32_t fragment = 0;
SymRec* result_record = nullptr;

uint32_t return_fragment() {
  if (!fragment) {
    uint32_t base = (alloc(72) + 7) & ~7u;
    result_record = at<SymRec>(base);
    std::memset(result_record, 0, sizeof(SymRec));
    result_record->mode = M_TEMP;
    fragment = base + 56;
    store32(fragment, off_of(result_record));
    store32(fragment + 4, uint32_t(op::CALL_BACK_RETURN));
    shadow_words(fragment + 4, 1);
  }
  return fragment + 4;
}

}  // namespace

object run_routine_from_host(SymRec* r, object args) {
  uint32_t back = return_fragment();
  result_record->obj = 0;
  uint32_t pc = start_call(r, args, back);
  release(args);
  execute(pc);
  object v = result_record->obj;
  result_record->obj = 0;
  return v;
}

namespace {

// A parameter from native code: pointer-sized; an address in the linear memory becomes its
// offset, anything else keeps its value (an atom above the integer range).
object parameter(uint64_t v) { return address_value(program_address(reinterpret_cast<void*>(v))); }

void enter(ffi_cif*, void* ret, void** args, void* user) {
  CallBack* cb = static_cast<CallBack*>(user);
  ffi_arg* out = static_cast<ffi_arg*>(ret);
  *out = 0;
  if (exiting_flag) return;
  fault_guard::Lifted lifted;
  int32_t n = int32_t(cb->types.size());   // the routine's record may have been rewritten
  SeqBlock* s = new_sequence(n);
  for (int32_t i = 0; i < n; i++) elems(s)[i + 1] = parameter(*static_cast<uint64_t*>(args[i]));
  object a = make_sequence_ref(s);
  uint32_t saved_tpc = exec_state.tpc;
  check_call_stack();
  object v = run_routine_from_host(cb->routine, a);
  exec_state.tpc = saved_tpc;
  uint32_t word = get_address("call-back", v);
  release(v);
  *out = ffi_arg(ffi_sarg(int32_t(word)));
}

}  // namespace

object machine_call_back(object x) {
  // A routine id, or {'+', routine id} (the host has one calling convention).
  // Anything else answers as before call-backs existed.
  object id_value = IS_SEQ(x) && SEQ_PTR(x)->length == 2 ? service_arg(x, 2) : x;
  if (IS_SEQ(id_value)) machine_unsupported("call_back()");
  int32_t id = get_int(id_value);
  if (id < 0 || size_t(id) >= routine_registry.size()) machine_unsupported("call_back()");
  SymRec* r = routine_registry[size_t(id)];
  if (r->num_args > kMaxParameters)
    run_fatal("call-back routines may have at most %d parameters", kMaxParameters);
  for (const auto& cb : call_backs)
    if (cb->id == id) return address_value(program_address(cb->code));
  auto cb = std::make_unique<CallBack>();
  cb->routine = r;
  cb->id = id;
  cb->types.assign(size_t(r->num_args), &ffi_type_uint64);
  // The closure lives in the linear memory, so that its address is a program address like
  // that of any machine code of the program.
  uint32_t place = heap_malloc(sizeof(ffi_closure));
  if (!place) run_fatal("call_back: no memory for the call-back");
  std::memset(at(place), 0, sizeof(ffi_closure));
  make_code_executable(place, sizeof(ffi_closure));
  cb->closure = at<ffi_closure>(place);
  cb->code = cb->closure;
  if (
      ffi_prep_cif(&cb->cif, FFI_DEFAULT_ABI, unsigned(r->num_args), &ffi_type_sint32, cb->types.data()) != FFI_OK ||
      ffi_prep_closure_loc(cb->closure, &cb->cif, enter, cb.get(), cb->code) != FFI_OK)
    run_fatal("call_back: no memory for the call-back");
  object addr = address_value(program_address(cb->code));
  call_backs.push_back(std::move(cb));
  return addr;
}
