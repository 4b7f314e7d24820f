// The source line list and its text store.
#include "lexer/source_lines.h"

#include <cstring>

#include "core/alloc.h"
#include "core/linear_memory.h"
#include "lexer/options.h"
#include "lexer/scanner.h"
#include "lexer/source_files.h"
#include "support/diagnostics.h"

std::vector<SourceLineRun> source_lines;
std::vector<uint32_t> text_blocks;
// Starting at the block size makes the first stored text open a block, since offset + length >=
// kTextBlockSize then holds even though text_blocks is still empty.
int32_t text_block_offset = kTextBlockSize;

uint32_t text_address(int32_t text_pos) {
  if (text_pos <= 0) return 0;
  // Position 12345 splits into block index 1 and offset 2345.
  return text_blocks[size_t(text_pos / kTextBlockSize)] + uint32_t(text_pos % kTextBlockSize);
}

int32_t store_line_text(const std::string& line) {
  // The text must hold at least one byte, because its last byte is overwritten below. A text of
  // 10000 bytes or more is cut to 80, of which 79 survive; the longest uncut text, 9999 bytes,
  // exactly fills a block from offset 1.
  std::string text = line.size() >= size_t(kTextBlockSize) ? line.substr(0, 80) : line;
  int32_t len = int32_t(text.size());
  if (text_block_offset + len >= kTextBlockSize) {
    uint32_t block = alloc(kTextBlockSize);
    if (block == 0) compile_error("out of memory - turn off trace and profile");
    text_blocks.push_back(block);
    // Offset 0 is skipped so that position 0 can mean "no text".
    text_block_offset = 1;
  }
  int32_t pos = text_block_offset;
  char* dst = at<char>(text_blocks.back() + uint32_t(pos));
  std::memcpy(dst, text.data(), size_t(len));
  dst[len - 1] = 0;   // the line's LF becomes the terminator
  text_block_offset = pos + len;
  return pos + int32_t(text_blocks.size() - 1) * kTextBlockSize;
}

void add_source_line(int32_t opts) {
  int32_t text_pos = 0;
  if (opts != 0) {
    // Under profiling the text is preceded by the line's 4-byte execution counter.
    if (opts & (kLineProfile | kLineProfileTime))
      text_pos = store_line_text(std::string(4, '\0') + this_line);
    else
      text_pos = store_line_text(this_line);
  }
  if (!source_lines.empty()) {
    SourceLineRun& prev = source_lines.back();
    if (text_pos == 0 && prev.text_pos == 0 && prev.file_no == current_file_no &&
        prev.line + 1 + prev.count == line_number && prev.options == opts) {
      ++prev.count;
      return;
    }
  }
  source_lines.push_back({text_pos, line_number, current_file_no, opts, 0});
}

void add_source_line() { add_source_line(line_option_bits()); }

int32_t source_line_count() {
  int32_t n = 0;
  for (const SourceLineRun& r : source_lines) n += 1 + r.count;
  return n;
}

void source_lines_reset() {
  source_lines.clear();
  text_blocks.clear();
  text_block_offset = kTextBlockSize;
}
