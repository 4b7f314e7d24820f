#include <gtest/gtest.h>

#include <string>

#include "core/alloc.h"
#include "platform/terminal.h"
#include "platform/text_screen.h"
#include "runtime/console.h"
#include "runtime/fatal.h"
#include "runtime/output.h"

namespace {

// Reads the screen memory image: the text of one row, trailing blanks removed.
std::string row_text(int row) {
  std::string r;
  for (int c = 1; c <= screen::cols(); c++)
    r.push_back(char(*at<uint8_t>(screen::kTextMemory + 2u * uint32_t((row - 1) * screen::cols() + c - 1))));
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    alloc_init();
    console_set_wrap(true);
    screen::clear();
    console_set_column(1);
  }
  void TearDown() override { console_set_wrap(true); }
};

TEST_F(Console, TabStopsEveryEightColumns) {
  console_write("\tA");
  EXPECT_EQ(console_column(), 10);          // tab at column 1 goes to 9
  console_write("\tB\r12345678\tC\n");      // tab at 9 (after "12345678") goes to 17
  EXPECT_EQ(row_text(1), "12345678        C");
  console_write("x\ty");
  EXPECT_EQ(row_text(2), "x       y");
}

TEST_F(Console, TabNeverPassesTheLastColumn) {
  const int w = screen::cols();
  screen::set_position(1, w - 2);
  console_set_column(w - 2);
  console_write("\tZ");
  EXPECT_EQ(row_text(2), "Z");
}

TEST_F(Console, LongLinesWrapOrAreCut) {
  const int w = screen::cols();
  std::string longer(size_t(w + 5), 'a');
  console_write((longer + "|").c_str());
  EXPECT_EQ(row_text(1), std::string(size_t(w), 'a'));
  EXPECT_EQ(row_text(2), "aaaaa|");

  // A full line and then a newline leave an empty line, as the screen moves on at once.
  screen::clear();
  console_set_column(1);
  console_write((std::string(size_t(w), 'b') + "\nc").c_str());
  EXPECT_EQ(row_text(2), "");
  EXPECT_EQ(row_text(3), "c");

  // With line wrap off the rest of the line is dropped until the newline.
  screen::clear();
  console_set_column(1);
  console_set_wrap(false);
  console_write((longer + "\nb").c_str());
  console_write("more");
  EXPECT_EQ(row_text(1), std::string(size_t(w), 'a'));
  EXPECT_EQ(row_text(2), "bmore");
}

TEST_F(Console, BatchDefersScreenOutputToItsEnd) {
  console_begin_batch();
  console_write("abc");
  int r, c;
  screen::get_position(r, c);
  EXPECT_EQ(c, 1);
  console_write("de\nf");
  screen::get_position(r, c);
  EXPECT_EQ(r, 2);                          // the line end reached the screen
  EXPECT_EQ(c, 1);
  console_end_batch();
  screen::get_position(r, c);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(row_text(1), "abcde");
  EXPECT_EQ(row_text(2), "f");
}

TEST_F(Console, ScrollMovesAWindowOfRows) {
  console_write("1\n2\n3\n4\n5\n");
  screen::scroll(2, 2, 4);
  EXPECT_EQ(row_text(1), "1");
  EXPECT_EQ(row_text(2), "4");
  EXPECT_EQ(row_text(3), "");
  EXPECT_EQ(row_text(4), "");
  EXPECT_EQ(row_text(5), "5");
  screen::scroll(-1, 1, 2);
  EXPECT_EQ(row_text(1), "");
  EXPECT_EQ(row_text(2), "1");
  screen::scroll(9, 1, 5);   // more than the window holds: the window is cleared
  for (int r = 1; r <= 5; r++) EXPECT_EQ(row_text(r), "");
}

TEST_F(Console, MachineScreenCodes) {
  console_write("abc");
  object pos = screen_service(25, 0);
  EXPECT_EQ(elems(SEQ_PTR(pos))[1], 1);
  EXPECT_EQ(elems(SEQ_PTR(pos))[2], 4);
  object cfg = screen_service(13, 0);
  ASSERT_EQ(SEQ_PTR(cfg)->length, 8);
  EXPECT_EQ(elems(SEQ_PTR(cfg))[3], screen::rows());
  EXPECT_EQ(elems(SEQ_PTR(cfg))[4], screen::cols());
  EXPECT_EQ(screen_service(12, 50), screen::rows());
  EXPECT_EQ(screen_service(7, 0), 1);
  EXPECT_FALSE(console_wrap());
  EXPECT_EQ(screen_service(10, 16), 1);   // not a colour: nothing changes
  EXPECT_EQ(screen_service(9, 14), 1);
  EXPECT_EQ(screen::text_color(), 14);
  screen_service(9, 7);
}

// {{1},{2},...,{n}}: pretty printing puts every element on a line of its own.
object nested(int n) {
  SeqBlock* s = new_sequence(n);
  for (int i = 1; i <= n; i++) {
    SeqBlock* e = new_sequence(1);
    elems(e)[1] = i;
    elems(s)[i] = make_sequence_ref(e);
  }
  return make_sequence_ref(s);
}

std::string screen_text() {
  std::string all;
  for (int r = 1; r <= screen::rows(); r++) all += row_text(r) + "\n";
  return all;
}

TEST_F(Console, PagingOnTheConsole) {
  static int key;
  wait_key_hook = [] { return key; };
  key = 'q';
  EXPECT_EQ(print_object(DEST_CONSOLE, nested(10), 3, 77, 0, true), -1);
  console_flush();
  // The object printer's left margin is one column: element lines start with 3 blanks.
  const std::string shown = "{\n   {1},\n   {2},\n\n* Press Enter to continue, or q to quit\n\n";
  EXPECT_EQ(screen_text().substr(0, shown.size()), shown);

  screen::clear();
  console_set_column(1);
  key = '\r';
  EXPECT_NE(print_object(DEST_CONSOLE, nested(10), 3, 77, 0, true), -1);
  console_flush();
  // After the key the screen starts afresh and the rest of the object follows.
  std::string rest = screen_text();
  EXPECT_EQ(rest.substr(0, 15), "   {3},\n   {4},") << rest;
  EXPECT_NE(rest.find("\n   {10}\n }\n"), std::string::npos) << rest;
  wait_key_hook = nullptr;
}

TEST_F(Console, CharactersAfterNumbersOnTheConsoleAreColoured) {
  print_object(DEST_CONSOLE, 65, 500, 77, 0, true);
  console_write(" ");
  print_object(DEST_CONSOLE, 32, 500, 77, 0, true);
  console_flush();
  EXPECT_EQ(row_text(1), "65A 32\xfe");
  EXPECT_EQ(screen::text_color(), 15);
  screen::set_text_color(7);
}

TEST(Terminal, CodePage866ShownAsUtf8) {
  struct {
    uint8_t c;
    const char* utf8;
  } cases[] = {
      {'A', "A"}, {0x80, "\xD0\x90"}, {0xAF, "\xD0\xBF"}, {0xE0, "\xD1\x80"},
      {0xF1, "\xD1\x91"}, {0xB0, "\xE2\x96\x91"}, {0xFC, "\xE2\x84\x96"}, {0xFF, "\xC2\xA0"},
  };
  for (auto& c : cases) {
    char out[4];
    int n = term::cp866_to_utf8(c.c, out);
    EXPECT_EQ(std::string(out, size_t(n)), c.utf8) << int(c.c);
  }
}

}  // namespace
