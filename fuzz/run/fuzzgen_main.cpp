// tx_fuzzgen: the program generator of the fuzz targets as a command.
//
//   tx_fuzzgen [--poke] FILE          writes the program that FILE's bytes generate
//   tx_fuzzgen [--poke] --run N SEED [--compare TX,...] [--valgrind]
//                                     generates N programs from random bytes and runs each
//                                     with $TX_FUZZ_TX; prints every fault and a summary.
//                                     --compare: also runs each (not poking) program with
//                                     these interpreters, and --valgrind the first of them
//                                     under valgrind; any difference is a fault.
//
// A fault's input is kept as fault-<n>.bin in the current directory, to be replayed with
// the first form or with a fuzz target.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "child_run.h"
#include "program_gen.h"

int main(int argc, char** argv) {
  fuzzgen::Options opt;
  int i = 1;
  if (i < argc && !strcmp(argv[i], "--poke")) {
    opt.poke = true;
    ++i;
  }
  if (i + 2 < argc && !strcmp(argv[i], "--run")) {
    long n = atol(argv[i + 1]);
    std::mt19937 rng(unsigned(atol(argv[i + 2])));
    std::vector<std::string> others;
    bool valgrind = false;
    for (int a = i + 3; a < argc; ++a) {
      if (!strcmp(argv[a], "--valgrind")) valgrind = true;
      if (!strcmp(argv[a], "--compare") && a + 1 < argc) {
        std::string list = argv[++a];
        for (size_t p = 0; p <= list.size();) {
          size_t q = list.find(',', p);
          if (q == std::string::npos) q = list.size();
          if (q > p) others.push_back(list.substr(p, q - p));
          p = q + 1;
        }
      }
    }
    std::map<std::string, int> tally;
    int faults = 0;
    for (long k = 0; k < n; ++k) {
      std::vector<uint8_t> bytes(64 + rng() % 1500);
      for (uint8_t& b : bytes) b = uint8_t(rng());
      std::string src = fuzzgen::generate(bytes.data(), bytes.size(), opt);
      fuzzrun::Outcome o = fuzzrun::run_program(fuzzrun::interpreter_path(), src, {}, opt.poke);
      std::string why = fuzzrun::fault(o, !opt.poke);
      if (why.empty() && !opt.poke && !fuzzrun::compile_error(o)) {
        for (const std::string& other : others) {
          why = fuzzrun::difference(o, fuzzrun::run_program(other, src));
          if (!why.empty()) {
            why += " under " + other;
            break;
          }
        }
        if (why.empty() && valgrind && !others.empty()) {
          fuzzrun::Outcome v = fuzzrun::run_program(others[0], src, {"valgrind", "-q", "--error-exitcode=99"});
          why = fuzzrun::difference(o, v);
          if (!why.empty()) why += " under valgrind:\n" + v.err;
        }
      }
      if (fuzzrun::compile_error(o)) {
        tally["compile error"]++;
        fprintf(stderr, "compile error in program %ld:\n%s\n", k, o.err.c_str());
      } else if (!why.empty()) {
        std::string name = "fault-" + std::to_string(k) + ".bin";
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<char*>(bytes.data()), long(bytes.size()));
        fprintf(stderr, "FAULT %s: %s\n%s\n", name.c_str(), why.c_str(), o.err.c_str());
        std::ofstream(name.substr(0, name.size() - 4) + ".tx", std::ios::binary) << src;
        ++faults;
        tally["fault"]++;
      } else {
        tally[o.timed_out ? "time-out" : "status " + std::to_string(o.status)]++;
        if (getenv("TX_FUZZ_MESSAGES") && o.status == 1) {
          // The message is the second line of the error text.
          size_t a = o.err.find('\n', 1);
          size_t b = a == std::string::npos ? a : o.err.find('\n', a + 1);
          std::string msg = b == std::string::npos ? o.err : o.err.substr(a + 1, b - a - 1);
          while (!msg.empty() && (msg.back() == ' ')) msg.pop_back();
          for (char& c : msg) if (c >= '0' && c <= '9') c = '#';
          tally["  " + msg]++;
        }
      }
    }
    for (auto& [k, v] : tally) printf("%s: %d\n", k.c_str(), v);
    // A compile error is a fault of the generator.
    return faults || tally.count("compile error") ? 1 : 0;
  }
  if (i >= argc) {
    fprintf(stderr, "usage: tx_fuzzgen [--poke] FILE | [--poke] --run N SEED [--compare TX,...] [--valgrind]\n");
    return 2;
  }
  std::ifstream f(argv[i], std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  fputs(fuzzgen::generate(bytes.data(), bytes.size(), opt).c_str(), stdout);
  return 0;
}
