/*
 * Holds the option state and its reset; line_option_bits packs three flags, so trace plus profile
 * gives 5.
 */
#include "lexer/options.h"

OptionFlags options = {1, 0, 0, 0, 1};
int time_profile_requested = 0, count_profile_requested = 0;
int32_t sample_size = 0;

void init_options() {
  options = OptionFlags{1, 0, 0, 0, 1};
  time_profile_requested = 0;
  count_profile_requested = 0;
  sample_size = 0;
}

int line_option_bits() {
  return (options.trace ? 1 : 0) | (options.profile_time ? 2 : 0) | (options.profile ? 4 : 0);
}
