// The table of open files: 40 entries, 0..2 the standard files. Output (print, puts, printf)
// and the file services (open, close, gets, getc, ...) resolve program file numbers here.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/object.h"

constexpr int kMaxFiles = 40;
constexpr int kFirstUserFile = 3;

// Mode bits of an entry; 0 = closed.
constexpr int FM_READ = 1, FM_WRITE = 2, FM_APPEND = 4;

struct FileEntry {
  FILE* fp = nullptr;      // buffered stream (stdin/stdout/stderr for entries 0..2)
  int mode = 0;            // FM_* bits, 0 when closed
  std::string name;        // name given to open ("" for the standard files)
};

extern FileEntry file_table[kMaxFiles];

// Console flags decided once at start-up: the standard stream is a terminal.
extern bool stdout_is_console;
extern bool stderr_is_console;
// Set when the program opens a file named "con" (any case); never cleared.
extern bool con_file_opened;

// Sets entries 0..2 to the standard streams, closes the rest, decides the console flags.
// Safe to call more than once (the first call does the work).
void file_table_init();

// Validates a file number: an atom (truncated), 0..39. Fatal otherwise.
int check_file_number(object fn);

// Resolves a file number for output (write permission) or input (read permission),
// through the output and input caches. Fatal on a bad, closed or wrong-mode entry.
int file_for_output(object fn);
int file_for_input(object fn);

// Clears the output and input caches (every close does this).
void clear_file_caches();

// Number of open entries among 3..39.
int open_user_files();

// Lowest closed entry from 3 to 39, or -1 when all are open.
int free_file_entry();

// Checks a write, flush or close of entry n: `failed` (or the stream's error flag) with the
// system's errno makes it a run-time error that names the file number and the reason. A
// closed pipe is not reported: writing to it ends the run quietly, as it always did.
void check_write(int n, FILE* f, bool failed = false);
void report_write_failure(int n, int err);

// Flushes every open entry at the end of a run; false (after saying why on standard error)
// when one of them could not be written.
bool flush_all_files();
