/*
 * Checks that the TSLENCODING setting and the locale together decide whether text is shown as
 * UTF-8 or left as code page 866 bytes, and that report files and single strings follow that
 * decision. Each case holds an Env while it asks, so the environment is in place for the whole
 * check and put back before the next one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/host_text.h"

namespace {

// Sets the environment for one decision and restores TSLENCODING=cp866 afterwards.
struct Env {
  Env(const char* encoding, const char* lc_all) {
    set("TSLENCODING", encoding);
    set("LC_ALL", lc_all);
    // The reset comes after both variables are set, so the next decision is made from the new
    // values.
    people_text_reset();
  }
  ~Env() {
    // LC_ALL keeps its last value, which has no effect while the setting is cp866.
    setenv("TSLENCODING", "cp866", 1);
    people_text_reset();
  }
  // A null value removes the variable, a case distinct from setting it to an empty string.
  static void set(const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
};

}  // namespace

TEST(HostText, EncodingSettingWinsOverTheLocale) {
  struct Case {
    const char* encoding;
    const char* lc_all;
    bool utf8;
  };
  const Case cases[] = {
      {"cp866", "ru_RU.UTF-8", false}, {"CP866", "C.UTF-8", false}, {"866", "C.utf8", false},
      {"utf-8", "C", true},            {"UTF8", "POSIX", true},     {"utf_8", nullptr, true},
      {"", "C.UTF-8", true},           {nullptr, "ru_RU.utf8", true}, {nullptr, "ru_RU.CP866", false},
      {"latin", "C.UTF-8", true},      // an unknown value leaves it to the locale
  };
  for (const Case& c : cases) {
    Env env(c.encoding, c.lc_all);
    EXPECT_EQ(people_text_utf8(), c.utf8)
        << (c.encoding ? c.encoding : "(unset)") << " / " << (c.lc_all ? c.lc_all : "(unset)");
  }
}

TEST(HostText, ReportFilesAreConvertedOnlyForUtf8) {
  const std::string path = testing::TempDir() + "host_text_report.txt";
  for (bool utf8 : {true, false}) {
    Env env(utf8 ? "utf-8" : "cp866", nullptr);
    std::FILE* f = open_report_file(path.c_str());
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%s = %d\n", "\xE1\xAB\xAE\xA2\xAE", 5);   // "слово" in code page 866
    std::fputs("\xB0\xFC ok\n", f);                            // shade, numero sign
    std::fclose(f);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    char buf[256];
    size_t n = std::fread(buf, 1, sizeof buf, in);
    std::fclose(in);
    EXPECT_EQ(std::string(buf, n), utf8 ? "слово = 5\n░№ ok\n"
                                        : "\xE1\xAB\xAE\xA2\xAE = 5\n\xB0\xFC ok\n");
    EXPECT_EQ(people_text("\xA2"), utf8 ? "в" : "\xA2");
  }
  // A path that cannot be opened gives null to the caller.
  EXPECT_EQ(open_report_file((testing::TempDir() + "no/such/dir/tx.err").c_str()), nullptr);
}
