// Execution-count and time profiles. The count step lives in STARTLINE; this side keeps the
// profile switch, the time profile's sample buffer that the timer fills, and the report
// "tx.pro" that the exit routine writes.
#pragma once
#include <cstdint>

// The samples of a time profile: IL positions as linear-memory offsets, in the order taken.
struct ProfileSamples {
  const uint32_t* positions;
  int32_t count;
  bool full;   // the buffer filled up, so later samples were dropped
};
ProfileSamples profile_samples();
void clear_profile_samples();

// The time profile's per-line counters from the samples (lines with the time flag only).
// Returns the number of samples counted: those that fall inside a routine and a line.
int32_t count_profile_samples();

// Writes "tx.pro" for the profile that was requested; the exit routine calls it once.
void write_profile_report();
