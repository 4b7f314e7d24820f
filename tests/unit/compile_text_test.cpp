#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/heap.h"
#include "driver/compile_text.h"
#include "support/cp866.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Case {
  const char* text;
  int status;
  std::string report;   // a text the report file holds; "" when none is written
  int language = 1;
};

}  // namespace

// Compilations that stop in different states (inside an include, inside a routine, with an
// option turned off, in Russian) return their status, and each leaves nothing behind: run again in the
// opposite order, every case gives the same status and the same report (warnings included),
// and a program that compiles takes the same storage each time.
TEST(CompileText, ReturnsAndStartsCleanEachTime) {
  const std::string dir = testing::TempDir() + "compile_text" + std::to_string(getpid());
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  std::ofstream(dir + "/bad.txi") << "global integer y\ny = = 2\n";
  const std::string report = dir + "/tx.err";
  const Case cases[] = {
      {"integer x\nx = 1\nprocedure p()\n  ? x\nend procedure\np()\n", 0, ""},
      {"integer x\nx = = 1\n", 1, "/input.tx:2\nSyntax error"},
      {"include bad.txi\ninteger z\n", 1, "/bad.txi:2\nSyntax error"},
      {"procedure p()\n  for i = 1 to 3 do\n    ? i +\n", 1, "/input.tx:4\n"},
      {"include missing.txi\n", 1, "/input.tx:1\ncan't find missing.txi"},
      {"", 0, ""},
      {"without warning\nprocedure q()\n  integer u\nend procedure\n", 0, ""},
      {"procedure p()\n  integer u\nend procedure\ninteger x\nx = = 1\n", 1, "\nWarning: private variable u"},
      {"integer x\nx = = 1\n", 1, cp866("/input.tx:2\nздесь ожидается выражение"), 2},
  };
  CompileRequest r{"", dir + "/input.tx", dir, report};
  std::string first[std::size(cases)];
  uint64_t used_blocks = 0;
  for (int round = 0; round < 2; ++round) {
    for (size_t k = 0; k < std::size(cases); ++k) {
      const size_t i = round == 0 ? k : std::size(cases) - 1 - k;
      const Case& c = cases[i];
      std::remove(report.c_str());
      r.text = c.text;
      r.language = c.language;
      const CompileResult got = compile_text(r);
      EXPECT_EQ(got.status, c.status) << c.text;
      EXPECT_FALSE(got.internal_error) << c.text;
      const std::string rep = slurp(report);
      if (!c.report.empty()) EXPECT_NE(rep.find(c.report), std::string::npos) << rep;
      else EXPECT_EQ(rep, "") << c.text;
      if (round == 0) first[i] = rep;
      else EXPECT_EQ(rep, first[i]) << c.text;
      if (i == 0) {
        const uint64_t used = heap_stats().used_blocks;
        if (round == 0) used_blocks = used;
        else EXPECT_EQ(used, used_blocks);
      }
    }
  }
  ASSERT_EQ(system(("rm -rf " + dir).c_str()), 0);
}
