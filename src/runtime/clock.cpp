#include "runtime/clock.h"

#include <chrono>

namespace {

const auto start_time = std::chrono::steady_clock::now();

double period = 1.0 / kNormalTickRate;
// Added to the process clock at the normal rate so that time() continues from where a fast
// rate left it.
double clock_offset = 0.0;

double process_clock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time).count();
}

}  // namespace

double clock_period() { return period; }

double clock_time() { return process_clock() + clock_offset; }
