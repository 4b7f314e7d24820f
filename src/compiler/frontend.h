// Front-end entry points used by start-up.
#pragma once

// Initialises the symbol table from the keyword table, the emitter and parser state, the
// scanner's character classes, and reads the first line of the main file.
void frontend_init();

// Compiles the whole program to the end of the main file, then hands it to the execution
// core (which runs it), or, when `il_listing_only` is set, prints every routine's IL instead.
void compile_program();

extern bool il_listing_only;   // set by `tx --il`
