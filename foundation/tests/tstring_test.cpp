/*
 * Checks the TString template, its formatting and the plain text functions that accept null. The
 * tests need no fixture and no order, since each builds its own strings. Much of what they fix
 * concerns the buffer: when it exists, how large it is, whether the string owns it, and whether a
 * source inside it survives a change. Wide texts are mostly compared through U8, which prints
 * readable text and shows null as "(null)".
 */
#include <string>

#include "foundation/tstring.h"
#include "testutil.h"

// Capacity is the next multiple of the step strictly above the length plus terminator. Six letters
// need 7 units and get 8; seven need exactly 8 and already get 16.
TEST(TString, CapacityGrowsToNextStepAbove) {
  struct Case { const char16_t* text; int capacity; } cases[] = {
      {u"", 8}, {u"abcdef", 8}, {u"abcdefg", 16}, {u"abcdefgh", 16}, {u"abcdefghijklmnop", 24}};
  for (const auto& c : cases) {
    TStringW s(c.text);
    EXPECT_EQ(s.GetCapacity(), c.capacity) << U8(c.text);
    EXPECT_EQ(s.GetLength(), StrLenW(c.text));
  }
  // The third template argument is the step: one letter with its terminator takes the whole 1024.
  TString<WCHAR, 0, 1024> big(u"x");
  EXPECT_EQ(big.GetCapacity(), 1024);
  TString<char, 0, 4096> ini("[General]\r\n");
  EXPECT_EQ(ini.GetCapacity(), 4096);
  ini.Append("Key=Value\r\n");
  EXPECT_STREQ(ini.c_str(), "[General]\r\nKey=Value\r\n");
}

TEST(TString, NullAndEmptyTexts) {
  TStringW none(nullptr);
  EXPECT_EQ(none.GetBuffer(), nullptr);
  // A string without a buffer equals both the empty text and null, so callers need not tell them
  // apart.
  EXPECT_TRUE(none == u"");
  EXPECT_TRUE(none == nullptr);

  TStringW s(u"abc");
  s = TStringW(u"");  // an empty TString releases the buffer
  EXPECT_EQ(s.GetBuffer(), nullptr);
  EXPECT_EQ(s.GetCapacity(), 0);
  s = u"abc";
  s = u"";  // the empty text keeps a buffer
  ASSERT_NE(s.GetBuffer(), nullptr);
  EXPECT_EQ(s.GetLength(), 0);
  s = nullptr;
  EXPECT_EQ(s.GetBuffer(), nullptr);
  // Holds although this string does have a buffer: an empty text compares equal to null.
  EXPECT_TRUE(TStringW(u"") == nullptr);
}

TEST(TString, AppendConcatAndAliasing) {
  TStringW s;
  // Appending null changes nothing and still returns the string, so the chain goes on.
  s.Append(u"ab").Append(nullptr).Append(u"cdefghij");
  EXPECT_WEQ(u"abcdefghij", s.c_str());
  EXPECT_EQ(s.GetCapacity(), 16);
  // The source lies in the string's own buffer. The first copied letter overwrites the old
  // terminator, so the length must be taken before copying.
  s.Append(s.GetBuffer() + 8);  // own tail while growing
  EXPECT_WEQ(u"abcdefghijij", s.c_str());
  // Doubling 12 letters needs 25 units, more than the 16 there are, so the old buffer must live
  // until its text has been copied.
  s += s;
  EXPECT_WEQ(u"abcdefghijijabcdefghijij", s.c_str());
  TStringW t = TStringW(u"x") + u"y" + TStringW(u"z");
  EXPECT_WEQ(u"xyz", t.c_str());
  EXPECT_WEQ(u"/dir/name", (u"/dir/" + TStringW(u"name")).c_str());
  EXPECT_EQ(t.GetLength(), 3);
}

TEST(TString, ReferencedTextIsCopiedOnFirstChange) {
  WCHAR text[] = u"abc";
  TStringW s;
  // Only the pointer is taken, so the caller's text must outlive the reference. The first change
  // makes an owned copy and leaves that text alone.
  s.Refer(text);
  EXPECT_FALSE(s.IsOwned());
  EXPECT_EQ(s.GetBuffer(), text);
  s.Append(u"d");
  EXPECT_TRUE(s.IsOwned());
  EXPECT_WEQ(u"abcd", s.c_str());
  EXPECT_WEQ(u"abc", text);
  s.Refer(text);
  s.Insert(0, u">");
  EXPECT_WEQ(u">abc", s.c_str());
  EXPECT_WEQ(u"abc", text);
}

TEST(TString, CompareExactAndNoCase) {
  EXPECT_TRUE(TStringW(u"Abc") == u"Abc");
  EXPECT_FALSE(TStringW(u"Abc") == u"abc");
  EXPECT_FALSE(TStringW(u"Abc") == TStringW(u"abc"));
  EXPECT_TRUE(TStringNoCaseW(u"ABC") == TStringNoCaseW(u"abc"));
  EXPECT_FALSE(TStringNoCaseW(u"\u00C4") == TStringNoCaseW(u"\u00E4"));  // only A-Z fold
  EXPECT_TRUE(TStringNoCaseW() == TStringNoCaseW(u""));
}

TEST(TString, ReplaceRestartsAndSizesExactly) {
  TStringW s(u"a/b/c");
  EXPECT_EQ(s.Replace(u"/", u"\\"), 2);
  EXPECT_WEQ(u"a\\b\\c", s.c_str());
  // Replace allocates exactly, here 5 letters plus terminator, and does not round up to the step
  // as assignment does.
  EXPECT_EQ(s.GetCapacity(), s.GetLength() + 1);
  TStringW r(u"aaab");
  // Each result is searched again: aaab becomes aab, then ab, then b.
  r.Replace(u"ab", u"b");  // text made by a replacement is searched again
  EXPECT_WEQ(u"b", r.c_str());
  TStringW same(u"xx");
  // Equal texts count as no replacement; searching again after each one would not end.
  EXPECT_EQ(same.Replace(u"x", u"x"), 0);
  EXPECT_EQ(same.Replace(u"", u"y"), 0);
  TStringW grow(u"aa");
  // The new text contains the old one, so searching from the start again would not end either.
  // Each original letter is replaced once.
  EXPECT_EQ(grow.Replace(u"a", u"aa"), 2);  // to holds from: one pass, ends
  EXPECT_WEQ(u"aaaa", grow.c_str());
  TStringW del(u"a-b-c");
  del.Replace(u"-", nullptr);
  EXPECT_WEQ(u"abc", del.c_str());
}

TEST(TString, InsertAndTrimRight) {
  TStringW s;
  EXPECT_EQ(s.Insert(0, u"world"), 5);
  EXPECT_EQ(s.Insert(0, u"hello "), 11);
  // A position past the end appends. The result is the new length, also when null is inserted.
  EXPECT_EQ(s.Insert(99, u"!"), 12);
  EXPECT_EQ(s.Insert(5, nullptr), 12);
  EXPECT_WEQ(u"hello world!", s.c_str());
  TStringW t(u"path///");
  // Removes the whole run of trailing characters, and the result tells whether there was one.
  EXPECT_TRUE(t.TrimRight(u'/'));
  EXPECT_WEQ(u"path", t.c_str());
  EXPECT_FALSE(t.TrimRight(u'/'));
}

TEST(TString, FormatWindowsConventions) {
  TStringW s;
  // In a wide format %s takes wide text and %S narrow text, read as UTF-8. The two bytes of the
  // accented letter become one unit, which makes 13 in all.
  EXPECT_EQ(s.Format(u"%s|%S|%hs|%ls|%c|%C", u"w\u00e9", "n\xc3\xa9", "h", u"l", u'\u00e9', 'x'), 13);
  EXPECT_WEQ(u"w\u00e9|n\u00e9|h|l|\u00e9|x", s.c_str());
  s.Format(u"%I64d %I64u %lld %d %u %ld", -9000000000LL, 18000000000ULL, 5LL, -7, 4000000000u, -2);
  EXPECT_WEQ(u"-9000000000 18000000000 5 -7 4000000000 -2", s.c_str());
  // A star takes its width from the arguments: 4 and 7 give a right-aligned 7 in four columns, 3
  // and 7 a left-aligned one in three.
  s.Format(u"[%5s][%-5s][%.2s][%*d][%-*d][%05d][%+d][%x][%X][%#x][%o]", u"ab", u"ab", u"abcdef", 4, 7, 3,
           7, 42, 5, 255, 255, 255, 8);
  EXPECT_WEQ(u"[   ab][ab   ][ab][   7][7  ][00042][+5][ff][FF][0xff][10]", s.c_str());
  s.Format(u"%.2f %g %e %%", 1.005, 0.5, 1000.0);
  // The double nearest to 1.005 lies slightly below it, so two decimals give 1.00.
  EXPECT_WEQ(u"1.00 0.5 1.000000e+03 %", s.c_str());
  s.Format(u"%s", static_cast<const WCHAR*>(nullptr));
  EXPECT_WEQ(u"(null)", s.c_str());
  TStringA a;
  // In a narrow format the meanings swap: %S takes wide text and writes UTF-8. The accented letter
  // counts as two bytes, hence 6.
  EXPECT_EQ(a.Format("%s=%S;%d", "k", u"\u00e9", 3), 6);
  EXPECT_EQ(std::string(a.c_str()), "k=\xc3\xa9;3");
}

TEST(TString, FormatEmptyErrorsAndLimit) {
  TStringW s(u"keep");
  // An empty result returns 0 and leaves the old text in place.
  EXPECT_EQ(s.Format(u"%s", u""), 0);
  EXPECT_WEQ(u"keep", s.c_str());
  // %n, an unknown letter and a lone percent sign at the end all give -1 and keep the old text.
  EXPECT_EQ(s.Format(u"%n", nullptr), -1);
  EXPECT_EQ(s.Format(u"%y"), -1);
  EXPECT_EQ(s.Format(u"abc%"), -1);
  EXPECT_WEQ(u"keep", s.c_str());
  std::u16string exact(16383, u'x'), over(16384, u'x');
  EXPECT_EQ(s.Format(u"%s", exact.c_str()), 16383);
  EXPECT_EQ(s.GetLength(), 16383);
  EXPECT_EQ(s.Format(u"%s", over.c_str()), -1);
  EXPECT_EQ(s.GetLength(), 16383);
  // The limit of 16383 characters also covers padding, not only the text passed in.
  EXPECT_EQ(s.Format(u"%20000d", 1), -1);
}

TEST(TextFunctions, NullSafeTable) {
  WCHAR buf[16];
  EXPECT_EQ(StrLenW(nullptr), 0);
  EXPECT_EQ(StrCopyW(buf, nullptr), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(StrCopyW(nullptr, u"x"), 0);
  // The size includes the terminator, so 4 leaves room for three letters.
  EXPECT_EQ(StrCopyNW(buf, u"abcdef", 4), 3);
  EXPECT_WEQ(u"abc", buf);
  WCHAR n[5];
  // Fills the rest of the five units with zeros, as strncpy does.
  StrNCopyW(n, u"ab", 5);
  EXPECT_TRUE(n[2] == 0 && n[3] == 0 && n[4] == 0);
  StrNCopyW(n, u"abcdefg", 5);
  EXPECT_EQ(n[4], u'e');  // no terminator when the text is long enough
  StrCopyW(buf, u"ab");
  StrCatW(buf, nullptr);
  StrCatAtoW(buf, "cd");
  EXPECT_WEQ(u"abcd", buf);
  EXPECT_EQ(StrCopyAtoW(buf, "\xe9"), 1);
  EXPECT_EQ(buf[0], 0xFFE9);  // sign-extended, no code-page conversion
  const WCHAR* t = u"a/b/c";
  EXPECT_EQ(StrChrW(t, '/'), t + 1);
  EXPECT_EQ(StrRChrW(t, u'/'), t + 3);
  // Searching for 0 finds the terminator, here at index 5.
  EXPECT_EQ(FindWideChar(t, 0), t + 5);
  EXPECT_EQ(StrRChrW(t, 0), t + 5);
  EXPECT_EQ(FindWideChar(nullptr, u'a'), nullptr);
  EXPECT_EQ(StrChrA("xyz", 'q'), nullptr);
  EXPECT_EQ(StrCmpW(nullptr, nullptr), 0);
  // Null compares like an empty text, so the result is 0 minus the first unit of the other side.
  EXPECT_EQ(StrCmpW(nullptr, u"b"), -u'b');
  EXPECT_EQ(StrCmpW(u"b", nullptr), u'b');
  // The result is the difference of the first differing units, 66 - 97 = -31, not just a sign.
  EXPECT_EQ(StrCmpW(u"B", u"a"), u'B' - u'a');
  EXPECT_EQ(StrCmpNoCaseW(u"ABC", u"abc"), 0);
  EXPECT_GT(StrCmpNoCaseW(u"B", u"a"), 0);
}
