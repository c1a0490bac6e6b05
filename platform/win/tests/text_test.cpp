/*
 * Checks the conversions both ways: text that must survive a round trip, and bad sequences on
 * either side that must come out as U+FFFD instead of stopping the conversion.
 */
#include "platform/win/text.h"

#include <gtest/gtest.h>

using qv::FromUtf8;
using qv::ToUtf8;

TEST(Text, RoundTripsEveryPlane) {
  const std::u16string samples[] = {u"", u"plain", u"Größe", u"图片编辑", u"emoji \U0001F600 end"};
  for (const auto& s : samples) {
    EXPECT_EQ(FromUtf8(ToUtf8(s)), s);
  }
  EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(Text, BadInputBecomesReplacement) {
  // The first literal is split because a hex escape would otherwise take the following b as
  // another digit.
  struct Case { std::string in; std::u16string out; } cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},                 // truncated sequence at the end
      {"\xE4\xB8", u"\uFFFD\uFFFD"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},       // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(FromUtf8(c.in), c.out) << c.in;
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  EXPECT_EQ(ToUtf8(lone), "x\xEF\xBF\xBDy");
  EXPECT_EQ(ToUtf8(static_cast<const WCHAR*>(nullptr)), "");
  EXPECT_EQ(qv::WStrLen(nullptr), 0u);
}
