// Placeholder until the dispatch loop lands.
#include "core/executor.h"

void execute(uint32_t) {}
