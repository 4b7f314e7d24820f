// `tx --il`: prints every routine's IL instead of running the program.
#pragma once

// Prints the IL of the top-level code and of every routine to standard output.
void dump_program_il();
