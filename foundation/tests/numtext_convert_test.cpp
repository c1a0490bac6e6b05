/*
 * Pins the exact output of the number, digest, hot key, size, date and encoding conversions,
 * mostly through tables that pair an input with its expected text. The rows sit on the edges:
 * extreme integers, bad bases, buffers one place too small, null text and malformed UTF-8. The
 * digest test alone needs files, which it writes to a scratch folder and compares with the md5sum
 * program.
 */
#include <climits>
#include <string>

#include "foundation/convert.h"
#include "foundation/numtext.h"
#include "foundation/pathfunc.h"
#include "testutil.h"

TEST(NumberText, DigitTables) {
  // Bases 1 and 37 lie outside 2 to 36 and give empty text. A negative value keeps its minus sign
  // in base 16 too, unlike in the narrow table below.
  struct W { int64_t v; int base; const char16_t* text; } wide[] = {
      {-255, 16, u"-ff"}, {35, 36, u"z"}, {10, 37, u""}, {10, 1, u""}, {0, 2, u"0"},
      {5, 2, u"101"}, {INT64_MAX, 10, u"9223372036854775807"},
      {INT64_MIN, 10, u"-9223372036854775808"}, {INT64_MIN, 16, u"-8000000000000000"},
  };
  for (const auto& c : wide) {
    WCHAR buf[70];
    EXPECT_WEQ(c.text, Int64ToStrW(c.v, buf, c.base)) << c.v << " base " << c.base;
  }
  // Here base 16 shows the 32-bit pattern, so -1 is FFFFFFFF, while base 10 writes the sign.
  struct A { int32_t v; int base; const char* text; } narrow[] = {
      {10, 16, "A"}, {5, 16, "5"}, {-42, 10, "-42"}, {-1, 16, "FFFFFFFF"}, {0, 8, "0"},
      {INT32_MIN, 10, "-2147483648"}, {35, 36, "Z"},
  };
  for (const auto& c : narrow) {
    char buf[40];
    EXPECT_STREQ(HexDigitTextA(c.v, buf, c.base), c.text);
  }
  char up[] = "abc-xyz\xC3\xA4";
  EXPECT_STREQ(StrUpperAscii(up), "ABC-XYZ\xC3\xA4");
}

using Digests = ScratchDir;

TEST_F(Digests, AgreeWithMd5sum) {
  char hex[33];
  EXPECT_STREQ(MD5ToHexString("abc", 3, hex), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_STREQ(MD5ToHexString("", 0, hex), "D41D8CD98F00B204E9800998ECF8427E");
  std::string big;
  // i * 7 alone would repeat every 256 bytes; the shifted term changes the pattern from one
  // 512-byte run to the next.
  for (int i = 0; i < 3000000; ++i) big += static_cast<char>(i * 7 + (i >> 9));
  WriteBytes("big.bin", big);
  WriteBytes("small.bin", "hello\n");
  WriteBytes("empty.bin", "");
  for (const char* name : {"big.bin", "small.bin"}) {
    // md5sum prints 32 lowercase digits before the file name, hence the cut and the upper-casing.
    std::string sum = RunCapture("md5sum '" + dir + "/" + name + "'").substr(0, 32);
    for (char& c : sum) c = static_cast<char>(toupper(c));
    WCHAR text[33];
    EXPECT_EQ(GetFileMD5(W(name).c_str(), text), GetFileSizeByPath(W(name).c_str()));
    EXPECT_EQ(U8(text), sum) << name;
    EXPECT_EQ(U8(GetFileMD5Text(W(name).c_str()).c_str()), sum);
  }
  // An empty file gives no digest, though the empty buffer above has one; the old text must still
  // be cleared.
  WCHAR text[33] = u"stale";
  EXPECT_EQ(GetFileMD5(W("empty.bin").c_str(), text), 0);
  EXPECT_EQ(text[0], 0);
  EXPECT_TRUE(GetFileMD5Text(W("missing").c_str()).IsEmpty());
}

TEST(Conversions, HotKeyTable) {
  // The low part is the key code and the bits above it are modifiers: 0x10000 Shift, 0x20000 Ctrl,
  // 0x40000 Alt. So 0x70041 is all three with 0x41, the A. A key without a name gives empty text
  // even with a modifier, as 0x2001B shows.
  struct Case { DWORD value; const char16_t* text; } cases[] = {
      {0x20074, u"Ctrl+F5"},      {0x20075, u"Ctrl+F6"},     {0x70041, u"Ctrl+Alt+Shift+A"},
      {0x2001B, u""},             {0x1007B, u"Shift+F12"},   {0x0008, u"Back"},
      {0x40030, u"Alt+0"},        {0x2E, u"Delete"},         {0x6F, u""},
      {0x7C, u""},                {0x5A, u"Z"},
  };
  for (const auto& c : cases) EXPECT_WEQ(c.text, HotKeyToText(c.value).c_str()) << std::hex << c.value;
}

TEST(Conversions, ByteSizeAndThousands) {
  // K values are cut to whole numbers but never shown below 1K, while M values are rounded:
  // 2000000 / 1048576 = 1.907 gives 1.91M.
  struct Case { int64_t n; bool exact; const char16_t* text; } cases[] = {
      {0, true, u"0"},           {-5, true, u"0"},          {1, false, u"1K"},
      {1536, false, u"1K"},      {1048575, false, u"1023K"}, {1048576, false, u"1.00M"},
      {1572864, true, u"1.50M (1,572,864)"}, {2000000, true, u"1.91M (2,000,000)"},
      {5368709120LL, false, u"5.00G"},
  };
  for (const auto& c : cases) {
    WCHAR buf[64];
    FormatByteSize(c.n, buf, 64, c.exact);
    EXPECT_WEQ(c.text, buf) << c.n;
  }
  // The full text needs 18 places with its terminator. A cut after 1.50M would fit in six and pass
  // for a complete answer.
  WCHAR tiny[6] = u"old";
  FormatByteSize(1572864, tiny, 6, true);
  EXPECT_EQ(tiny[0], 0);  // refused, not cut
  struct T { int64_t n; const char16_t* text; } groups[] = {
      {999, u"999"}, {1000, u"1,000"}, {-1234567, u"-1,234,567"}, {0, u"0"},
      {INT64_MIN, u"-9,223,372,036,854,775,808"},
  };
  for (const auto& c : groups) {
    WCHAR buf[32];
    FormatThousands(c.n, buf);
    EXPECT_WEQ(c.text, buf);
  }
}

TEST(Conversions, DatesAndTimes) {
  EXPECT_EQ(MakeTime64UTC(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(MakeTime64UTC(2000, 3, 1, 0, 0, 0), 951868800);
  EXPECT_EQ(MakeTime64UTC(2024, 2, 29, 12, 30, 15), 1709209815);
  EXPECT_EQ(DateNumberToTime64(20240315), 1710460800);
  EXPECT_EQ(DateNumberToTime64(20240101), 1704067200);
  // The added constant is the 1601 to 1970 distance in 100 ns steps. One step less falls on the
  // day before, also ahead of 1970, so the date number rounds down.
  const int64_t ft = 1710460800LL * 10000000 + 116444736000000000LL;
  EXPECT_EQ(FileTimeToDateNumber(ft), 20240315);
  EXPECT_EQ(FileTimeToDateNumber(ft - 1), 20240314);
  EXPECT_EQ(FileTimeToDateNumber(116444736000000000LL - 1), 19691231);
  int64_t out = 0;
  EXPECT_EQ(FileTimeToTime64(ft + 9999999, &out), 1710460800);
  EXPECT_EQ(out, 1710460800);
  EXPECT_EQ(FileTimeToTime64(116444736000000000LL - 5000000), 0);  // truncates toward zero
  int today = GetTodayDateNumber();
  EXPECT_GT(today, 20240000);
  EXPECT_EQ(GetFileDateNumber(u"/nonexistent/file"), 0);
  EXPECT_GE(GetFileDateNumber(u"/proc/self/exe"), 19700101);
}

TEST(Conversions, TextConversions) {
  EXPECT_EQ(StrCmpWA(u"abc", "abc"), 0);
  EXPECT_LT(StrCmpWA(nullptr, "a"), 0);
  EXPECT_GT(StrCmpWA(u"a", nullptr), 0);
  EXPECT_EQ(StrCmpWA(nullptr, nullptr), 0);
  EXPECT_LT(StrCmpWA(u"ab", "abc"), 0);
  EXPECT_GT(StrCmpWA(u"b", "a"), 0);

  char a[8];
  EXPECT_EQ(WideToAnsi(u"\u00e4x", a, 8), 3);
  EXPECT_STREQ(a, "\xC3\xA4x");
  EXPECT_EQ(WideToAnsi(u"\u00e4x", a, 3), 0);  // needs 4 bytes with the terminator
  WCHAR w[8];
  EXPECT_EQ(AnsiToWide("\xE2\x82\xAC!", w, 8), 2);
  EXPECT_WEQ(u"\u20ac!", w);
  // Eight characters and a terminator need nine places.
  EXPECT_EQ(AnsiToWide("abcdefgh", w, 8), 0);
  TStringW s;
  EXPECT_EQ(AnsiToWideString("gr\xC3\xBC\xC3\x9F", s), 4);
  EXPECT_EQ(s.GetLength(), 4);
  EXPECT_WEQ(u"gr\u00fc\u00df", s.c_str());

  char buf[16] = "ab";
  // The result is the whole new length, 2 + 4 = 6, not the number of characters added.
  EXPECT_EQ(AppendFormatA(buf, 16, "%d-%s", 42, "x"), 6);
  EXPECT_STREQ(buf, "ab42-x");
  EXPECT_EQ(AppendFormatA(buf, 16, "%s", "much too long text"), 5);  // refused: old length - 1
  EXPECT_STREQ(buf, "ab42-x");
  char full[4] = "abc";
  EXPECT_EQ(AppendFormatA(full, 4, "x"), 0);

  // The refused rows are an overlong form, a surrogate, a code point above U+10FFFF and a lone
  // continuation byte.
  struct U { const char* bytes; bool ok; } utf8[] = {
      {"plain", true}, {"\xC3\xA4", true}, {"\xC0\xAF", false}, {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false}, {"\xF0\x9F\x98\x80", true}, {"\x80", false},
  };
  for (const auto& c : utf8) EXPECT_EQ(IsUtf8Text(c.bytes, StrLenA(c.bytes), false), c.ok) << c.bytes;
  // E2 82 starts a three-byte character; the last argument decides whether a sequence cut off at
  // the end is accepted.
  EXPECT_TRUE(IsUtf8Text("a\xE2\x82", 3, true));
  EXPECT_FALSE(IsUtf8Text("a\xE2\x82", 3, false));
}
