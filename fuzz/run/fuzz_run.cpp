// libFuzzer target: the input's bytes drive the program generator; the generated program
// runs in a child interpreter and must end cleanly (see fuzz_target.h).
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzrun::test_one_input(data, size, false);
}
