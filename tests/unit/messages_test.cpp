/*
 * Checks the two-language message table, the names that error messages give to tokens, and the
 * conversion between UTF-8 and code page 866 that Russian text depends on. The global language
 * picks the side: 1 gives English, 2 gives Russian in code page 866 bytes.
 */
#include <gtest/gtest.h>

#include "lexer/tokens.h"
#include "support/cp866.h"
#include "support/messages.h"

TEST(Messages, LanguageChoosesTheSide) {
  language = 1;
  EXPECT_STREQ(msg(MSG_WARNING), "Warning: %s\n");
  EXPECT_STREQ(msg(MSG_NO_CLOSING_DQUOTE), "end of line reached with no closing \"");
  language = 2;
  EXPECT_EQ(std::string(msg(MSG_WARNING)), cp866("Внимание: %s\n"));
  EXPECT_EQ(std::string(msg(MSG_NO_CLOSING_DQUOTE)), cp866("строка должна завершаться кавычкой \""));
  // Code page 866 bytes: "В" is 0x82.
  EXPECT_EQ(static_cast<unsigned char>(msg(MSG_WARNING)[0]), 0x82);
  // A composed message takes the selected side of each part.
  EXPECT_EQ(msg_format(MSG_TAKES_ARGS, "length", msg(MSG_ONLY), 1, ""),
            cp866("length требует только 1 аргумент"));
  // The lookup key is the English text whichever language is selected; only the answer changes.
  EXPECT_EQ(std::string(msg_by_english("Scanner()")), cp866("процедура Scanner()"));
  // Also leaves English selected for the tests that follow, whose expected names are English.
  language = 1;
  EXPECT_EQ(msg_format(MSG_TAKES_ARGS, "length", msg(MSG_ONLY), 1, ""), "length takes only 1 argument");
  EXPECT_STREQ(msg_by_english("Scanner()"), "Scanner()");
  EXPECT_EQ(msg_by_english("no such message"), nullptr);
}

// Tokens without a name of their own, such as XOR, fall back to "this ...".
TEST(Messages, TokenNames) {
  struct Case {
    int32_t code;
    const char* name;
  };
  const Case cases[] = {
      {tok::EQUALS, "'='"},          {tok::END_OF_FILE, "the end of file"},
      {tok::FUNC, "a function"},     {tok::QUALIFIED_FUNC, "a function"},
      {tok::VARIABLE, "a variable"}, {-6, "end-of-line"},
      {tok::QUESTION_MARK, "'?'"},   {tok::SLICE, "a slice"},
      {tok::XOR, "this ..."},        {tok::PLUS_EQUALS, "this ..."},
  };
  for (const Case& c : cases) EXPECT_STREQ(token_name(c.code), c.name) << c.code;
}

TEST(Cp866, RoundTripAndRejects) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += char(c);
  std::string back;
  ASSERT_TRUE(utf8_to_cp866(cp866_to_utf8(all), back));
  EXPECT_EQ(back, all);
  // The lower-case letters are split in this code page: "п" is 0xAF but the next letter, "р", is
  // 0xE0.
  EXPECT_EQ(cp866_to_utf8("\x80\xAF\xE0\xF1"), "Апрё");

  std::string out;
  EXPECT_FALSE(utf8_to_cp866("\xE2\x82\xAC", out));   // euro sign: no form
  EXPECT_FALSE(utf8_to_cp866("\x80", out));           // stray continuation byte
  EXPECT_FALSE(utf8_to_cp866("\xD0", out));           // truncated
  // Decoded loosely these two bytes would give 0x30, the digit 0.
  EXPECT_FALSE(utf8_to_cp866("\xC0\xB0", out));       // overlong
  // Unlike utf8_to_cp866, which reports failure, cp866 puts '?' for the character and goes on.
  EXPECT_EQ(cp866("a€b"), "a?b");
}
