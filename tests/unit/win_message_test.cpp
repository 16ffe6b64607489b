// A message posted to the Windows web view, from the runtime's JSON text to
// the bytes the bridge's reader takes.
#include <gtest/gtest.h>

#include <string>

#include "shell/win32_rules/web_message.hpp"

using namespace orvane;

TEST(WinWebMessage, APostedStringIsDecodedWhole) {
  using namespace std::string_literals;
  const struct {
    std::u16string json;
    std::string text;
  } cases[] = {
      {uR"("{\"cmd\":\"x\",\"key\":\"k\"}")", R"({"cmd":"x","key":"k"})"},
      {uR"("")", ""},
      {u" \t\"a\"\r\n", "a"},
      // The zero and everything after it stay.
      {uR"("{\"cmd\":1}\u0000garbage")", "{\"cmd\":1}\0garbage"s},
      {uR"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      // Non-ASCII, raw and escaped, in either case of hex digit.
      {u"\"\u00e9\u20ac\"", "\xC3\xA9\xE2\x82\xAC"},
      {uR"("\u00E9\u20ac")", "\xC3\xA9\xE2\x82\xAC"},
      // A pair joins, escaped, raw or mixed; a surrogate alone is U+FFFD.
      {uR"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {u"\"\U0001F600\"", "\xF0\x9F\x98\x80"},
      {uR"("\ud83d)"
       u"\xDE00\"",
       "\xF0\x9F\x98\x80"},
      {uR"("a\ud83db")", "a\xEF\xBF\xBD"
                         "b"},
      {uR"("\ude00\ud83d")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {u"\"\xD83D\"", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(web_message_text(c.json), c.text) << utf16_to_utf8(c.json);
}

// Any other JSON value, and a string that is not a whole literal, is handed
// over as its text; the reader then reports what it cannot read.
TEST(WinWebMessage, AnythingElseIsItsJsonText) {
  const struct {
    std::u16string json;
    std::string text;
  } cases[] = {
      {uR"({"cmd":"x"})", R"({"cmd":"x"})"},
      {u"42", "42"},
      {u"null", "null"},
      {u"", ""},
      {u"\"", "\""},
      {uR"("abc)", R"("abc)"},
      {uR"("a"b")", R"("a"b")"},
      {uR"("a" "b")", R"("a" "b")"},
      {uR"("\q")", R"("\q")"},
      {uR"("\u12")", R"("\u12")"},
      {uR"("\u12g4")", R"("\u12g4")"},
      {uR"("abc\")", R"("abc\")"},
      {u"[\"\xD83D\"]", "[\"\xEF\xBF\xBD\"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(web_message_text(c.json), c.text) << utf16_to_utf8(c.json);
}
