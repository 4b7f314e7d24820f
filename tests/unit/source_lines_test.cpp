// Source line list: runs of plain lines, records with text under trace and profiling, the text
// store's blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/linear_memory.h"
#include "lexer/scanner.h"
#include "lexer/source_files.h"
#include "lexer/source_lines.h"

namespace {

class SourceLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_init();
    source_lines_reset();
    current_file_no = 1;
  }

  // Records `count` lines of a file, numbered from `first`, all with the same options.
  void lines(int32_t file, int32_t first, int32_t count, int32_t opts,
             const std::string& text = "x = 1\n") {
    current_file_no = file;
    for (int32_t n = first; n < first + count; ++n) {
      line_number = n;
      this_line = text;
      add_source_line(opts);
    }
  }

  // The list as {text_pos != 0, line, file, options, count} rows.
  std::vector<std::vector<int32_t>> shape() const {
    std::vector<std::vector<int32_t>> out;
    for (const SourceLineRun& r : source_lines)
      out.push_back({r.text_pos != 0, r.line, r.file_no, r.options, r.count});
    return out;
  }
};

using Rows = std::vector<std::vector<int32_t>>;

TEST_F(SourceLinesTest, PlainLinesShareOneRecord) {
  lines(1, 1, 4, 0);   // three lines and the end-of-file line
  EXPECT_EQ(shape(), (Rows{{0, 1, 1, 0, 3}}));
  EXPECT_EQ(source_line_count(), 4);
  EXPECT_TRUE(text_blocks.empty());
}

TEST_F(SourceLinesTest, RecordsBreakOnOptionsFilesAndGaps) {
  lines(1, 1, 2, 0);
  lines(1, 3, 2, kLineTrace);   // each traced line keeps its text and a record of its own
  lines(1, 5, 2, 0);            // options differ from the traced line: a new record
  lines(2, 1, 3, 0);            // another file
  lines(1, 7, 2, 0);            // back in file 1: its run does not continue file 2's
  EXPECT_EQ(shape(), (Rows{{0, 1, 1, 0, 1},
                           {1, 3, 1, 1, 0},
                           {1, 4, 1, 1, 0},
                           {0, 5, 1, 0, 1},
                           {0, 1, 2, 0, 2},
                           {0, 7, 1, 0, 1}}));
  EXPECT_EQ(source_line_count(), 11);
}

TEST_F(SourceLinesTest, StoredTexts) {
  lines(1, 1, 1, kLineTrace, "abc\n");
  lines(1, 2, 1, kLineProfile, "de\n");
  lines(1, 3, 1, kLineTrace | kLineProfileTime, "f\n");
  ASSERT_EQ(source_lines.size(), 3u);
  // The first block is made by the first text, which starts at offset 1.
  ASSERT_EQ(text_blocks.size(), 1u);
  EXPECT_EQ(source_lines[0].text_pos, 1);
  EXPECT_EQ(std::string(at<char>(text_address(1))), "abc");
  // Under profiling four zero bytes (the line's counter) come first.
  int32_t p = source_lines[1].text_pos;
  EXPECT_EQ(p, 5);
  const char* t = at<char>(text_address(p));
  EXPECT_EQ(std::memcmp(t, "\0\0\0\0de\0", 7), 0);
  EXPECT_EQ(std::memcmp(at<char>(text_address(source_lines[2].text_pos)), "\0\0\0\0f\0", 6), 0);
  EXPECT_EQ(text_block_offset, 5 + 7 + 6);
}

TEST_F(SourceLinesTest, TextsNeverCrossABlock) {
  std::string long_line(4000, 'a');
  long_line += "\n";
  lines(1, 1, 2, kLineTrace, long_line);   // 1 + 4001 + 4001 = 8003 bytes used
  lines(1, 3, 1, kLineTrace, long_line);   // does not fit: a new block, offset 1
  ASSERT_EQ(text_blocks.size(), 2u);
  EXPECT_EQ(source_lines[1].text_pos, 4002);
  EXPECT_EQ(source_lines[2].text_pos, kTextBlockSize + 1);
  EXPECT_EQ(text_address(source_lines[2].text_pos), text_blocks[1] + 1);
  EXPECT_EQ(std::strlen(at<char>(text_address(source_lines[2].text_pos))), 4000u);

  // A line of 10000 characters or more keeps its first 80, the 80th becoming the terminator.
  lines(1, 4, 1, kLineTrace, std::string(12000, 'b') + "\n");
  EXPECT_EQ(std::string(at<char>(text_address(source_lines[3].text_pos))), std::string(79, 'b'));
  EXPECT_EQ(text_block_offset, 4002 + 80);
}

}  // namespace
