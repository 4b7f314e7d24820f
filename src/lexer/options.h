// The five compile-time options (0 off, 1 on), switched by with/without, and the
// program-wide profiling requests handed to the execution core.
#pragma once
#include <cstdint>

struct OptionFlags {
  int type_check;     // type checks after assignments and for parameters (default on)
  int profile;        // count profiling: STARTLINE before statements (default off)
  int profile_time;   // time profiling of the lines read while on (default off)
  int trace;          // tracing: STARTLINE and trace instructions (default off)
  int warning;        // whether warnings are collected (default on)
};
// The options in force at the point being read; saved and restored around included files.
extern OptionFlags options;

extern int time_profile_requested;    // a with profile_time took effect; never cleared
extern int count_profile_requested;   // a with profile took effect; never cleared
extern int32_t sample_size;           // timer samples to keep for the time profile

// Defaults: type_check and warning on, the rest off; clears both profiling requests.
void init_options();

// Option bits of a source line read now: 1 trace, 2 profile_time, 4 profile.
int line_option_bits();
