/*
 * Loads host shared libraries for a running program and translates between host pointers and the
 * addresses the program sees. Opening a library yields a small integer handle, which the variable
 * lookup turns back into the loader's handle before it searches for a name. The library table only
 * grows, so a handle keeps its meaning, and its first entry also unlocks addresses of 2^32 and
 * above in get_memory_address.
 */
#include "runtime/host_memory.h"

#include <dlfcn.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/linear_memory.h"
#include "runtime/fatal.h"
#include "runtime/machine_services.h"
#include "runtime/seq_text.h"

namespace {

// Handles are 1, 2, ...: the index of the library in this table plus one.
std::vector<void*> libraries;

}  // namespace

object machine_open_library(object name) {
  if (!IS_SEQ(name)) machine_unsupported("open_dll()");
  std::string path = seq_to_bytes(name);
  // An empty name passes null, which makes dlopen return the running program itself. RTLD_NOW
  // makes unresolved functions fail here, as a 0 result, and not at a later call.
  void* h = dlopen(path.empty() ? nullptr : path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return 0;
  for (size_t i = 0; i < libraries.size(); i++)
    if (libraries[i] == h) {
      dlclose(h);   // opened before: one reference is enough
      return int32_t(i + 1);
    }
  libraries.push_back(h);
  return int32_t(libraries.size());
}

void* library_of(object x) {
  if (!IS_INT(x) || x < 1 || size_t(x) > libraries.size()) return nullptr;
  return libraries[size_t(x) - 1];
}

bool libraries_open() { return !libraries.empty(); }

object machine_library_variable(object args) {
  // Anything but {handle, name} answers as before libraries existed.
  void* lib = library_of(service_arg(args, 1));
  object name = service_arg(args, 2);
  if (!lib || !IS_SEQ(name)) machine_unsupported("define_c_var()");
  void* p = dlsym(lib, seq_to_bytes(name).c_str());
  return p ? address_value(program_address(p)) : -1;
}

void* host_pointer(uint64_t a) {
  if (a == 0) return nullptr;
  if (is_host_address(a)) return reinterpret_cast<void*>(uintptr_t(a));
  return lm::base + a;
}

uint64_t program_address(const void* p) {
  if (!p) return 0;
  const uint8_t* b = static_cast<const uint8_t*>(p);
  if (b >= lm::base && b < lm::base + lm::size) return uint64_t(b - lm::base);
  return uint64_t(uintptr_t(p));
}

// A double holds every integer up to 2^53 exactly, so addresses in that range survive the
// conversion.
object address_value(uint64_t a) { return int_or_atom(double(a)); }

uint64_t get_memory_address(const char* name, object x) {
  if (IS_INT(x)) return uint32_t(x);
  if (!IS_DBL(x)) run_fatal("%s: an integer was expected, not a sequence", name);
  double d = std::trunc(DBL_PTR(x)->value);
  // -1.5 has been truncated to -1 and becomes 4294967295. The lower bound keeps the int64_t
  // conversion in range.
  if (d < 0) return d < -9.2e18 ? 0 : uint32_t(int64_t(d));   // its 32-bit pattern
  if (d < 4294967296.0) return uint32_t(d);
  if (d >= 18446744073709551616.0) d = 18446744073709551615.0;
  uint64_t a = uint64_t(d);
  if (!libraries_open()) run_fatal("memory at #%llx is not available", (unsigned long long)a);
  return a;
}
