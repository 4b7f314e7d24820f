// The machine interface called as the executor calls it: the dispatcher's and the native
// routines' messages, and the object words that pass to and from native code.
#include <gtest/gtest.h>

#include <string>

#include "core/alloc.h"
#include "core/exec_services.h"
#include "core/heap.h"
#include "runtime/machine_services.h"
#include "value_fixture.h"

namespace {

// Type codes for arguments and results. The tests use I32 and F64 for plain numbers, and ATOM, SEQ
// and ANY where the object word itself crosses over. A result type of 0 marks a routine that
// returns nothing.
constexpr object I32 = 0x1000004, F64 = 0x3000008, ATOM = 0x6000004, SEQ = 0x8000004,
                 ANY = 0x9000004;

// A function rather than a constant, so the sequence is built after SetUp has run alloc_init.
object empty() { return S({}); }

// Defines a machine-code routine at `addr` (no code needs to be there unless it is called).
object define(object addr, object types, object result) {
  // The empty first element selects a machine-code routine. The result is the routine number that
  // svc_c_func and svc_c_proc take.
  return machine_func(51, S({empty(), addr, types, result}));
}

// A routine made of the given bytes of machine code, in memory of its own.
object routine(std::initializer_list<int> bytes, object types, object result) {
  // The block is not freed here, because the routine defined below keeps referring to its address.
  uint32_t a = heap_malloc(uint32_t(bytes.size()));
  uint32_t p = a;
  for (int b : bytes) *at<uint8_t>(p++) = uint8_t(b);
  return define(int32_t(a), types, result);
}

class Machine : public ::testing::Test {
 protected:
  // Must run before a test builds objects or defines routines, as both need the allocator.
  void SetUp() override { alloc_init(); }
};

TEST_F(Machine, DispatcherRejectsCodes) {
  struct Case { object code; const char* message; };
  // Naming Case in the first element lets the compiler deduce the type of the list, so the others
  // can be plain braces. The double -1.5 fails the range check, while the integer -1 gets as far
  // as being reported as an unsupported code.
  for (Case c : {Case{S({}), "the first argument of machine_proc/func must be an integer"},
                 {D(-1.5), "the first argument of machine_proc/func must be a small positive integer"},
                 {D(2e9), "the first argument of machine_proc/func must be a small positive integer"},
                 {67, "machine_proc/func(67,...) not supported"},
                 {-1, "machine_proc/func(-1,...) not supported"},
                 {0, "machine_proc/func(0,...) not supported"}}) {
    EXPECT_FATAL(machine_func(c.code, 0), c.message);
  }
  // A double in range is accepted as a code even when it has a fraction.
  EXPECT_EQ(machine_func(D(53.9), 0), 1);
  EXPECT_EQ(machine_func(54, 0), 1);
  EXPECT_EQ(machine_func(55, 0), 0);
}

TEST_F(Machine, ServiceArgumentErrors) {
  struct Case { int code; object arg; const char* message; };
  const object one = S({1});
  // The bad type codes lie close to good ones: 0x3000009 differs from F64 by one, 0x9000005 from
  // ANY by one, and 0x1000000 from I32 only in its last digit. A check that looked at the high
  // digits alone would let them through.
  for (Case c : {
           Case{51, S({one, 0, empty(), 0}),
                "first argument of define_c_proc/func must be an atom or an empty sequence"},
           {51, S({7, 0, empty(), 0}), "Tarsel for DOS does not support .DLL's, only machine-code routines"},
           {51, S({empty(), S({1, 2, 3}), empty(), 0}),
            "expected {'+', address} as second argument of define_c_proc/func"},
           {51, S({empty(), S({'+', S({})}), empty(), 0}),
            "define_c_proc/func: an integer was expected, not a sequence"},
           {51, S({empty(), 4096, 5, 0}), "argument size list must be a sequence"},
           {51, S({empty(), 4096, S({S({})}), 0}), "argument type may not be a sequence"},
           {51, S({empty(), 4096, S({0x4000004}), 0}), "Invalid argument type"},
           {51, S({empty(), 4096, S({0x3000009}), 0}), "Invalid argument type"},
           {51, S({empty(), 4096, S({0x1000000}), 0}), "Invalid argument type"},
           {51, S({empty(), 4096, S({0x9000005}), 0}), "Invalid argument type"},
           {51, S({empty(), 4096, empty(), S({})}), "return type must be an atom"},
           {51, S({empty(), 4096, empty(), 0x5000004}), "Invalid return type"},
           {50, 0, "open_dll() is not supported in Tarsel for DOS32"},
           {52, empty(), "call_back() is not supported in Tarsel for DOS32"},
           {52, 99999, "call_back() is not supported in Tarsel for DOS32"},
           {56, S({3, T("x")}), "define_c_var() is not supported in Tarsel for DOS32"},
           {58, 0, "machine_func(58) is not supported in Tarsel for DOS32"},
           {59, 0, "machine_func(59) is not supported in Tarsel for DOS32"},
           {34, S({empty(), empty()}), "an integer was expected, not a sequence"},
           {34, S({0x21, S({0, 0, 0, 0, 0, 0, empty()})}), "dos_interrupt: an integer was expected, not a sequence"},
           {39, empty(), "an integer was expected, not a sequence"},
           {40, S({0x1C, S({0, empty()})}), "set_vector: an integer was expected, not a sequence"},
           {41, S({empty(), 16}), "lock_memory: an integer was expected, not a sequence"},
           {41, S({0, empty()}), "lock_memory: an integer was expected, not a sequence"},
           {46, empty(), "in machine_func an atom was expected, not a sequence"},
           {47, S({1, 2, 3}), "sequence has wrong length"},
           {49, S({1, 2, 3}), "sequence has wrong length"}}) {
    // Several services share a message, such as 34 and 39, so the trace tells which code failed.
    SCOPED_TRACE(c.code);
    EXPECT_FATAL(machine_func(c.code, c.arg), c.message);
  }
}

TEST_F(Machine, CallErrors) {
  // Address 4096 is 1000 in hexadecimal, the form the messages use. No routine lives there, so
  // each of these calls must be refused before control reaches that address.
  const char* name = "machine code routine at 1000";
  auto args = [](std::initializer_list<object> xs) { return S(xs); };
  // The tests here define far fewer than 999 routines, so this number is unknown.
  EXPECT_FATAL(svc_c_func(999, empty()), "c_proc/c_func: bad routine number (999)");
  EXPECT_FATAL(svc_c_func(define(4096, empty(), I32), 5), "c_proc/c_func: argument list must be a sequence");
  // The result type must suit the call: svc_c_func needs a routine with a result, svc_c_proc one
  // without.
  EXPECT_FATAL(svc_c_func(define(4096, empty(), 0), empty()), std::string(name) + " does not return a value");
  EXPECT_FATAL(svc_c_proc(define(4096, empty(), I32), empty()), std::string(name) + " returns a value");
  EXPECT_FATAL(svc_c_proc(define(4096, S({I32, I32}), 0), args({1})),
               std::string("C routine ") + name + "() needs 2 arguments, not 1");
  // Together with the case above this checks both too few and too many arguments, and the singular
  // "argument" when one is needed.
  EXPECT_FATAL(svc_c_proc(define(4096, S({I32}), 0), args({1, 2})),
               std::string("C routine ") + name + "() needs 1 argument, not 2");
  struct Case { object type; object value; const char* message; };
  // The wording depends on the declared type. SEQ also tells an integer from a double: 5 is "an
  // integer", 1.5 is "an atom".
  for (Case c : {Case{I32, S({}), "arguments to C routines must be atoms"},
                 {F64, S({}), "arguments to C routines must be atoms"},
                 {ATOM, S({}), "passing a sequence where an atom is required"},
                 {SEQ, 5, "passing an integer where a sequence is required"},
                 {SEQ, D(1.5), "passing an atom where a sequence is required"}}) {
    EXPECT_FATAL(svc_c_proc(define(4096, S({c.type}), 0), args({c.value})), c.message);
  }
  EXPECT_FATAL(svc_call(empty()), "argument to call() must be an atom");
}

TEST_F(Machine, ObjectWordsPassBothWays) {
  // mov eax, edi; ret: the routine returns its first argument's word
  object same_any = routine({0x89, 0xF8, 0xC3}, S({ANY}), ANY);
  EXPECT_TRUE(return_to_heap_mode);
  object s = S({1, 2, 3});
  object r = svc_c_func(same_any, S({s}));
  // Equal words mean the same sequence came back, not a copy of it.
  EXPECT_EQ(r, s);
  EXPECT_EQ(REF_COUNT(s), 2);   // the routine took over the reference it was passed
  // Drops one of the two counts just checked; the release of s at the end drops the other.
  release(r);
  object d = D(2.5);
  // The same machine code with an ATOM result, so a double and a plain integer must each come back
  // as the same word.
  object same_atom = routine({0x89, 0xF8, 0xC3}, S({ANY}), ATOM);
  EXPECT_EQ(svc_c_func(same_atom, S({d})), d);
  EXPECT_EQ(svc_c_func(same_atom, S({-7})), -7);
  release(d);
  release(s);
}

TEST_F(Machine, BadObjectWordsFromNativeCodeAreRefused) {
  // mov eax, imm32; ret
  auto returning = [](uint32_t w, object type) {
    // The word follows the opcode byte lowest byte first: 0x80123456 becomes B8 56 34 12 80, then
    // C3.
    return routine({0xB8, int(w & 0xFF), int((w >> 8) & 0xFF), int((w >> 16) & 0xFF), int(w >> 24), 0xC3},
                   empty(), type);
  };
  struct Case { uint32_t word; object type; };
  // The word 5 is a good integer and is refused only because SEQ was declared; the last check of
  // this test returns it as an ATOM.
  for (Case c : {Case{0x80123456, ANY}, {0xA0000001, ATOM}, {5, SEQ}, {0xBFFFFFFF, ANY}}) {
    // Defined before EXPECT_EXIT, so that the child process has only the failing call left to
    // make.
    object r = returning(c.word, c.type);
    // The routine's address comes from heap_malloc and can vary, so the message is matched by a
    // pattern that takes any hexadecimal digits.
    EXPECT_EXIT({ valtest::prepare_fatal_child(); svc_c_func(r, empty()); },
                ::testing::ExitedWithCode(1), "machine code routine at [0-9a-f]+ returned a value that is not a valid object")
        << std::hex << c.word;
  }
  EXPECT_EQ(svc_c_func(returning(5, ATOM), empty()), 5);
}

}  // namespace
