// Runs one Tarsel program in a child process (fork and exec of an interpreter binary) in a
// scratch directory, under a time limit, and judges how it ended. Every run is a fresh
// process, so no state of one program reaches the next.
#pragma once
#include <string>
#include <vector>

namespace fuzzrun {

struct Outcome {
  int status = -1;        // exit status, or -1 when the child died by a signal
  int signal = 0;         // the signal that ended it
  bool timed_out = false;
  std::string out, err;   // standard output and error
  std::string report;     // tx.err, when the run wrote one
};

// interpreter: the binary; wrapper: a checker to run it under (e.g. valgrind), may be empty.
// poked: the program overwrites its own words, so misaligned accesses are let pass.
Outcome run_program(const std::string& interpreter, const std::string& source,
                    const std::vector<std::string>& wrapper = {}, bool poked = false,
                    int seconds = 10);

// Why the outcome is a fault of the interpreter, or "" when it is not. `checked`: the
// program's own end markers are checked too, and a time-out is a fault (generated programs
// that do not poke memory).
std::string fault(const Outcome& o, bool checked);

// True when the run ended in a compile error: a fault of the generator, not the interpreter.
bool compile_error(const Outcome& o);

// The first difference between two outcomes of the same program, or "".
std::string difference(const Outcome& a, const Outcome& b);

// The interpreter to run: $TX_FUZZ_TX, else the path the build compiled in.
std::string interpreter_path();

}  // namespace fuzzrun
