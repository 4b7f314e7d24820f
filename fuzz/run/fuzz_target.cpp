/*
 * Drives one input through generation, a run and the judgement of its Outcome, stopping at the
 * first fault. The order matters: a compile error is sorted out before fault() sees it, and the
 * comparisons use the first run as their reference. The interpreter paths and the valgrind
 * interval are read from the environment once and kept for later calls.
 */
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_run.h"

namespace fuzzrun {
namespace {

// A null list gives an empty result, and empty items are dropped: "a,,b" gives a and b. The
// closing zero also ends the last item.
std::vector<std::string> split(const char* list) {
  std::vector<std::string> r;
  std::string cur;
  for (const char* p = list ? list : ""; ; ++p) {
    if (*p == ',' || !*p) {
      if (!cur.empty()) r.push_back(cur);
      cur.clear();
      if (!*p) break;
    } else {
      cur += *p;
    }
  }
  return r;
}

[[noreturn]] void report(const std::string& source, const std::string& why, const Outcome& o) {
  fprintf(stderr, "\n==== generated program ====\n%s==== standard output ====\n%s\n"
                  "==== standard error ====\n%s\n==== fault: %s ====\n",
          source.c_str(), o.out.c_str(), o.err.c_str(), why.c_str());
  abort();
}

}  // namespace

int test_one_input(const uint8_t* data, size_t size, bool poke) {
  static const std::string tx = interpreter_path();
  static const std::vector<std::string> others = split(getenv("TX_FUZZ_COMPARE"));
  static const long valgrind_every = getenv("TX_FUZZ_VALGRIND") ? atol(getenv("TX_FUZZ_VALGRIND")) : 0;
  static long inputs = 0;
  ++inputs;

  fuzzgen::Options opt;
  opt.poke = poke;
  std::string source = fuzzgen::generate(data, size, opt);
  Outcome o = run_program(tx, source, {}, poke);
  // A compile error is the generator's fault; it is only reported when asked for.
  if (compile_error(o)) {
    if (getenv("TX_FUZZ_STRICT")) report(source, "compile error in a generated program", o);
    return 0;
  }
  std::string why = fault(o, !poke);
  if (!why.empty()) report(source, why, o);
  if (poke) return 0;
  for (const std::string& other : others) {
    Outcome p = run_program(other, source);
    std::string d = difference(o, p);
    if (!d.empty()) report(source, d + " under " + other, p);
  }
  // inputs also counts the ones that returned early above, so the check is skipped, not postponed,
  // when the due input is one of them.
  if (valgrind_every > 0 && !others.empty() && inputs % valgrind_every == 0) {
    Outcome v = run_program(others[0], source, {"valgrind", "-q", "--error-exitcode=99"});
    std::string d = difference(o, v);
    if (!d.empty()) report(source, d + " under valgrind", v);
  }
  return 0;
}

}  // namespace fuzzrun
