#include <gtest/gtest.h>

#include <vector>

#include "compiler/image_writer.h"
#include "core/alloc.h"
#include "core/object.h"

namespace {

std::vector<uint8_t> enc(object x) {
  std::vector<uint8_t> out;
  encode_literal(x, out);
  return out;
}

using Bytes = std::vector<uint8_t>;

}  // namespace

TEST(LiteralEncoding, IntegersTakeTheShortestForm) {
  alloc_init();
  struct Case { int32_t v; Bytes bytes; };
  const Case cases[] = {
      {-2, {0}},
      {0, {2}},
      {246, {248}},
      {247, {249, 0xF7, 0x80}},
      {-3, {249, 0xFD, 0x7F}},
      {-32768, {249, 0, 0}},
      {32767, {249, 0xFF, 0xFF}},
      {32768, {250, 0x00, 0x80, 0x80}},
      {-8388608, {250, 0, 0, 0}},
      {8388607, {250, 0xFF, 0xFF, 0xFF}},
      {8388608, {251, 0x00, 0x00, 0x80, 0x80}},
      {MININT, {251, 0x00, 0x00, 0x00, 0x40}},
      {MAXINT, {251, 0xFF, 0xFF, 0xFF, 0xBF}},
  };
  for (const Case& c : cases) EXPECT_EQ(enc(c.v), c.bytes) << c.v;
}

TEST(LiteralEncoding, DoublesWholeSingleAndDouble) {
  alloc_init();
  // A whole double in the integer range is written as that integer.
  EXPECT_EQ(enc(new_double(5.0)), (Bytes{7}));
  EXPECT_EQ(enc(new_double(-40000.0)), (Bytes{250, 0xC0, 0x63, 0x7F}));
  // A whole double outside the range keeps its floating form; 2^31 fits a single.
  EXPECT_EQ(enc(new_double(2147483648.0)), (Bytes{252, 0x00, 0x00, 0x00, 0x4F}));
  EXPECT_EQ(enc(new_double(0.5)), (Bytes{252, 0x00, 0x00, 0x00, 0x3F}));
  // 0.1 does not survive a round trip through single precision.
  EXPECT_EQ(enc(new_double(0.1)),
            (Bytes{253, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}));
}

TEST(LiteralEncoding, SequencesNestAndLongOnesUseFourByteCounts) {
  alloc_init();
  EXPECT_EQ(enc(new_string("")), (Bytes{254, 0}));
  SeqBlock* inner = new_sequence(1);
  elems(inner)[1] = new_double(1.5);
  SeqBlock* outer = new_sequence(2);
  elems(outer)[1] = 300;
  elems(outer)[2] = make_sequence_ref(inner);
  EXPECT_EQ(enc(make_sequence_ref(outer)),
            (Bytes{254, 2, 249, 0x2C, 0x81, 254, 1, 252, 0x00, 0x00, 0xC0, 0x3F}));

  SeqBlock* big = new_sequence(256);
  for (int i = 1; i <= 256; ++i) elems(big)[i] = 1;
  Bytes b = enc(make_sequence_ref(big));
  ASSERT_EQ(b.size(), 5u + 256u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 6), (Bytes{255, 0, 1, 0, 0, 3}));
}

// ---- The program image laid out from a compiled program ----

#include <cstring>

#include "compile_helper.h"
#include "compiler/image_writer.h"
#include "core/symbol_record.h"

namespace {

const SymRec* rec(const ProgramImage& img, int32_t i) { return at<SymRec>(img.symbols + kSymRecSize * uint32_t(i)); }

int32_t word(uint32_t block, int32_t i) { return int32_t(load32(block + 4u * uint32_t(i))); }

int32_t symbol_named(const std::string& name) {
  for (size_t i = symtab.size() - 1; i > 0; --i)
    if (symtab[i].name == name) return int32_t(i);
  return 0;
}

}  // namespace

TEST(ProgramImage, SymbolRecordsCodeAndLiterals) {
  compile("constant big = 300, late = length(\"ab\")\n"
          "sequence s s = \"hi\"\n"
          "function f(integer n) return n end function\n");
  ProgramImage img = write_program_image();
  const int32_t n = int32_t(symtab.size()) - 1;
  EXPECT_EQ(word(img.symbols, 0), n);

  // Every record mirrors its entry; next stays a symbol index.
  for (int32_t i = 1; i <= n; ++i) {
    const SymEntry& e = symtab[size_t(i)];
    const SymRec* r = rec(img, i);
    ASSERT_EQ(r->mode, e.mode) << i;
    EXPECT_EQ(r->scope, uint8_t(e.scope)) << i;
    EXPECT_EQ(r->next, uint32_t(e.next)) << i;
    EXPECT_EQ(r->token, e.token) << i;
    EXPECT_STREQ(at<const char>(r->name), e.name.c_str()) << i;
  }

  // A constant known at compile time points at its encoding; one computed at run time has 0.
  const SymRec* big = rec(img, symbol_named("big"));
  ASSERT_NE(big->obj, 0);
  EXPECT_EQ(std::memcmp(at(uint32_t(big->obj)), "\xF9\x2C\x81", 3), 0);
  EXPECT_EQ(rec(img, symbol_named("late"))->obj, 0);

  // The routine's code block is [n, IL...] and its line table ends with -2.
  const int32_t fi = find_routine("f");
  const SymRec* f = rec(img, fi);
  const std::vector<int32_t>& fc = symtab[size_t(fi)].code;
  ASSERT_NE(f->code, 0u);
  for (size_t k = 0; k < fc.size(); ++k) EXPECT_EQ(word(f->code, int32_t(k)), fc[k]);
  EXPECT_EQ(word(f->linetab, 0), 0);
  EXPECT_EQ(word(f->linetab, 1), -2);
  EXPECT_EQ(f->num_args, 1);
  EXPECT_EQ(f->firstline, 3);
  EXPECT_EQ(f->stack_space, symtab[size_t(fi)].stack_space);
  const SymRec* top = rec(img, top_level_routine);
  EXPECT_STREQ(at<const char>(top->name), "_toplevel_");
  EXPECT_EQ(word(top->code, word(top->code, 0)), 34);   // RETURNT closes the top level
  // Built-in routines have no code.
  EXPECT_EQ(rec(img, symbol_named("length"))->code, 0u);
}

TEST(ProgramImage, LineBlockAndSettings) {
  compile("? 1\n"
          "with trace\n"
          "? 2\n"
          "without trace\n"
          "procedure p() integer a, b, c a = 1 b = a c = b end procedure\n");
  warning_list.push_back("Warning: something\n");
  ProgramImage img = write_program_image();

  // Entry k describes global line k; the traced line 3 keeps its text.
  const int32_t lines = word(img.settings, 4);
  EXPECT_EQ(lines, 6);   // five lines and the end-of-file line
  for (int32_t k = 1; k <= lines; ++k) {
    uint32_t e = img.lines + 8u * uint32_t(k);
    uint16_t ln;
    std::memcpy(&ln, at(e + 4), 2);
    EXPECT_EQ(ln, k);
    EXPECT_EQ(*at(e + 6), 1);
    EXPECT_EQ(*at(e + 7), (k == 3 || k == 4) ? 1 : 0) << k;
  }
  EXPECT_STREQ(at<const char>(load32(img.lines + 8u * 3)), "? 2");

  EXPECT_EQ(word(img.settings, 0), max_stack_space);
  EXPECT_EQ(max_stack_space, 3);
  EXPECT_EQ(word(img.settings, 6), 1);
  EXPECT_EQ(word(img.settings, 7), 1);
  EXPECT_STREQ(at<const char>(uint32_t(word(img.settings, 8))), file_name[1].c_str());
  EXPECT_STREQ(at<const char>(uint32_t(word(img.settings, 9))), "");
  EXPECT_STREQ(at<const char>(uint32_t(word(img.settings, 10))), "Warning: something\n");
}

// The profiling requests and the sample size reach settings words 1 to 3.
TEST(ProgramImage, ProfilingSettings) {
  struct Case {
    const char* source;
    int32_t count_requested, time_requested, samples;
    size_t warnings;
  };
  const Case cases[] = {
      {"? 1\n", 0, 0, 0, 0},
      {"with profile_time\n", 0, 1, 25000, 0},
      {"with profile_time 100.0\nwithout profile_time\n", 0, 1, 100, 0},
      {"with profile\nwith profile_time 7\n", 1, 0, 7, 1},
      // Once the time profile is refused, a bad sample size is not an error.
      {"with profile\nwith profile_time 0\n", 1, 0, 0, 1},
      {"with profile\nwith profile_time 2.5\n", 1, 0, -1, 1},
      {"with profile_time 5\nwith profile\n", 0, 1, 5, 1},
      {"with 5.1\nwith profile\nwithout profile\n", 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    compile(c.source);
    ProgramImage img = write_program_image();
    EXPECT_EQ(word(img.settings, 1), c.count_requested) << c.source;
    EXPECT_EQ(word(img.settings, 2), c.time_requested) << c.source;
    EXPECT_EQ(word(img.settings, 3), c.samples) << c.source;
    EXPECT_EQ(warning_list.size(), c.warnings) << c.source;
  }
}
