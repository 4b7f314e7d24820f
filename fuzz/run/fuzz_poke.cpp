// libFuzzer target: generated programs that first find their own blocks and symbol records
// in the linear memory and overwrite words of them with values from the input, then work
// on their data. Whatever they break, the run must end with status 0, 1 or the abort code,
// never by a signal or a sanitizer report.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzrun::test_one_input(data, size, true);
}
