// The source line list: for every line read, its file, line number and options, and for lines
// read under trace or profiling its text. Runs of consecutive plain lines share one record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Line option bits.
constexpr int32_t kLineTrace = 1, kLineProfileTime = 2, kLineProfile = 4;

// One record and its count: the record stands for line `line` and for `count` further lines
// with the next consecutive numbers in the same file, no text and no options.
struct SourceLineRun {
  int32_t text_pos;  // 0, or the packed position of the line's text in the text store
  int32_t line;      // line number within its file
  int32_t file_no;
  int32_t options;   // kLineTrace | kLineProfileTime | kLineProfile
  int32_t count;
};
extern std::vector<SourceLineRun> source_lines;

// Text store: blocks of kTextBlockSize bytes in linear memory. A packed position is the
// offset in its block + (block number - 1) * kTextBlockSize; offset 0 of a block is never used.
constexpr int32_t kTextBlockSize = 10000;
extern std::vector<uint32_t> text_blocks;   // linear-memory addresses, in allocation order
extern int32_t text_block_offset;           // where the next text starts in the newest block

// Linear-memory address of a packed text position (0 for 0).
uint32_t text_address(int32_t text_pos);

// Records this_line, line_number and current_file_no with the current trace/profile options.
void add_source_line();
// Same, with the option bits given (the state the line was read under).
void add_source_line(int32_t options);

// Copies a line text (ending with LF) into the text store; returns its packed position.
int32_t store_line_text(const std::string& text);

// Number of lines the list stands for (the size of the line block).
int32_t source_line_count();

// Empties the list and the text store (tests).
void source_lines_reset();
