// Source files and include handling: reads source text line by line for the scanner, keeps the
// stack of suspended including files and the numbering of every file read (1..255, main = 1).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lexer/options.h"

// ---- Open source files ---------------------------------------------------------------------
// A source file is read whole when its first line is wanted. A file that is valid UTF-8 (or
// starts with a UTF-8 byte-order mark) is converted to code page 866: a character that code
// page 866 lacks becomes '?', and the file gets one warning naming the first line with one.
// Any other file is taken byte for byte.
// Opens a source file for reading (nullptr when it cannot be opened).
std::FILE* source_open(const std::string& path);
// As source_open, for a regular file only: a directory of the same name does not count.
std::FILE* source_open_regular(const std::string& path);
// The program text on standard input, as a source file of its own (closing it leaves the
// standard input open); nullptr when it cannot be read.
std::FILE* source_open_stdin();
// Closes a file opened by source_open (or by start-up with fopen) and drops its text.
void source_close(std::FILE* f);
// Next line of the file, up to and including its LF; false at end of file.
bool source_gets(std::FILE* f, std::string& line);

// Code page 866 text of a file's bytes, by the rule above (exposed for tests). `lost_line`
// receives the line of the first character that became '?', 0 when none did.
std::string source_decode(const std::string& bytes, int32_t* lost_line = nullptr);

// ---- Reading state ---------------------------------------------------------------------------
// Names of every source file read, indexed by file number (1-based): file_name[0] is an
// unused empty entry, file_name[1] the main file. Number of files = file_name.size() - 1.
extern std::vector<std::string> file_name;
extern std::FILE* src_file;           // the open file being read by the scanner
extern std::string main_path;         // directory part of file_name[1], with its slash
extern std::string src_name;          // main file name typed at the prompt, else ""
extern std::string install_dir;       // $TSLDIR, else TX_DATA_DIR: its include/ is searched last

// Separators of host paths.
constexpr char path_separator = ':';       // separates entries of PATH and TSLINC
constexpr char slash = '/';                // joins a directory and a file name
constexpr const char* slash_chars = "/";   // characters that end a directory part

extern int32_t gline_number;          // lines read over all files, never reset (global line no.)
extern int32_t current_file_no;       // file number of the file being read
extern int32_t file_start_sym;        // last symbol made before the current file began
extern std::string new_include_name;  // file named by the last include; then the path opened
extern int32_t new_include_space;     // namespace entry of that include, 0 when none
extern bool start_include;            // an include is pending until the end of its line

// One suspended including file.
struct IncludeEntry {
  int32_t file_no;
  int32_t line_number;
  std::FILE* src_file;
  int32_t file_start_sym;
  OptionFlags options;   // its with/without options
};
extern std::vector<IncludeEntry> include_stack;

constexpr int kMaxIncludeDepth = 30;  // entries of include_stack
constexpr int kMaxSourceFiles = 255;  // a file number is kept in 8 bits by the program image

// Reads the next line of src_file into this_line (a Ctrl-Z line at end of file), resets
// line_pos, counts it and records it in the source line list.
void read_line();

// The rest of an include statement, right after its keyword: file name and optional
// "as"/"как" namespace. The include takes effect at the end of the line.
void include_scan();

// Switches to the pending include file (unless it was read before).
void include_push();

// Ends the current file: hides its local names, closes it, and resumes the including file
// (true) or reports that the main file has ended (false).
bool include_pop();

// Finds and opens new_include_name by the search order and sets it to the path that opened.
// Errors do not return.
std::FILE* path_open();

// Whether two file names are the same name (exact comparison on this platform).
bool same_name(const std::string& a, const std::string& b);
// The part of a path after its last '/', '\' or ':' (the whole path when it has none).
std::string name_part(const std::string& path);

// Clears all include state and the file names (tests).
void source_files_reset();
