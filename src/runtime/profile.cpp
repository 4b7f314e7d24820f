#include "runtime/profile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "core/alloc.h"
#include "core/exec_services.h"
#include "core/exec_state.h"
#include "core/executor.h"
#include "runtime/clock.h"
#include "runtime/fatal.h"

namespace {

constexpr double kSampleRate = 100;

// The sample buffer lives in linear memory, allocated and cleared before the timer starts,
// so the handler only stores into memory that is already there.
uint32_t* sample_buffer = nullptr;
int32_t sample_capacity = 0;
std::atomic<int32_t> sample_fill{0};
static_assert(std::atomic<int32_t>::is_always_lock_free);

// Runs in the timer's signal handler: no allocation, locks or stdio.
void take_sample() {
  if (!executing || !profiling_on) return;
  int32_t n = sample_fill.load(std::memory_order_relaxed);
  if (n >= sample_capacity) return;
  const int32_t* p = dispatch_position;
  if (!p) return;
  sample_buffer[n] = uint32_t(reinterpret_cast<const uint8_t*>(p) - lm::base);
  sample_fill.store(n + 1, std::memory_order_relaxed);
}

}  // namespace

void svc_profile(object mode) {
  if (IS_SEQ(mode)) run_fatal("argument to profile() must be an atom");
  int32_t n = get_int(mode);
  if (n != 0 && n != 1) run_fatal("argument to profile() must be 0 or 1");
  profiling_on = n == 1;
}

void svc_profile_setup(int32_t sample_size) {
  if (profile_count_requested || profile_time_requested) profile_report_hook = write_profile_report;
  if (sample_size <= 0) return;
  if (uint32_t(sample_size) > 0x3FFFFFF0u / 4u)
    run_fatal("Your program has run out of memory.\nOne moment please...");
  uint32_t block = alloc(4u * uint32_t(sample_size));
  std::memset(at<uint32_t>(block), 0, 4u * uint32_t(sample_size));
  sample_buffer = at<uint32_t>(block);
  sample_capacity = sample_size;
  sample_fill.store(0, std::memory_order_relaxed);
  // A count profile may carry a sample size too (the options were mixed); its samples
  // would never be reported, so the dispatch loop need not publish its position.
  if (profile_time_requested) {
    sampled_dispatch = true;
    set_tick_hook(take_sample);
  }
  clock_set_rate(kSampleRate);
}

ProfileSamples profile_samples() {
  int32_t n = sample_fill.load(std::memory_order_relaxed);
  return {sample_buffer, n, sample_capacity > 0 && n >= sample_capacity};
}

void clear_profile_samples() { sample_fill.store(0, std::memory_order_relaxed); }

int32_t count_profile_samples() {
  ProfileSamples s = profile_samples();
  // In address order the samples of one routine come together, and the routine lookup
  // finds each routine once.
  std::vector<uint32_t> positions(s.positions, s.positions + s.count);
  std::sort(positions.begin(), positions.end());
  int32_t counted = 0;
  for (uint32_t pc : positions) {
    SymRec* r = routine_of_address(pc);
    if (!r) continue;
    int32_t line = line_of_address(r, pc);
    if (line < 1 || line > line_count) continue;
    ++counted;
    if (line_entry(line)->options & LINE_TIME) ++*line_counter(line);
  }
  return counted;
}
