// Placeholder until the compiler lands.
#include "compiler/frontend.h"

bool il_listing_only = false;

void frontend_init() {}
void compile_program() {}
