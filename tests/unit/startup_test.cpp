/*
 * Runs a table of paths through has_extension and dir_part: a dot counts only after the last
 * slash, even as the final character, and a path without a slash yields "./".
 */
#include <gtest/gtest.h>

#include "driver/startup.h"

namespace {

TEST(Startup, ExtensionAndDirectoryPart) {
  struct Case { const char* name; bool ext; const char* dir; } cases[] = {
      {"prog", false, "./"},
      {"prog.tx", true, "./"},
      {"sub.dir/prog", false, "sub.dir/"},      // the only '.' is in the directory part
      {"sub.dir/prog.txu", true, "sub.dir/"},
      {"/usr/lib/x.y/", false, "/usr/lib/x.y/"},
      {".hidden", true, "./"},
      {"a/b/c.", true, "a/b/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_extension(c.name), c.ext) << c.name;
    EXPECT_EQ(dir_part(c.name), c.dir) << c.name;
  }
}

}  // namespace
