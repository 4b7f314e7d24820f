// Placeholder until the executor lands.
#include "core/handoff.h"

void backend(uint32_t, uint32_t, uint32_t, uint32_t) {}
