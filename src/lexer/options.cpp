#include "lexer/options.h"

int type_check = 1, profile = 0, profile_time = 0, trace = 0, warning = 1;
int time_profile_requested = 0, count_profile_requested = 0;
int32_t sample_size = 0;

void init_options() {
  type_check = 1;
  warning = 1;
  trace = 0;
  profile = 0;
  profile_time = 0;
  time_profile_requested = 0;
  count_profile_requested = 0;
  sample_size = 0;
}

int line_option_bits() {
  return (trace ? 1 : 0) | (profile_time ? 2 : 0) | (profile ? 4 : 0);
}

OptionFlags save_options() { return {type_check, profile, profile_time, trace, warning}; }

void restore_options(const OptionFlags& f) {
  type_check = f.type_check;
  profile = f.profile;
  profile_time = f.profile_time;
  trace = f.trace;
  warning = f.warning;
}
