// The interpreter's entry: options, the command line, the main file, compilation and run.
#pragma once

int tx_main(int argc, char** argv);
