/*
 * Checks line splitting, editing, saving and reopening of 8-bit and UTF-16 text, the UTF-8 check,
 * and byte access through CImageFile. The tests feed in-memory buffers or scratch files to the
 * classes and compare the results with literal expectations. LinesOf brings both character widths
 * to std::string lists, so the expectations read the same. The UTF-16 tests also run the external
 * tools file and iconv, which must be installed.
 */
#include <string>
#include <vector>

#include "foundation/txtfile.h"
#include "testutil.h"

namespace {
template <class F>
std::vector<std::string> LinesOf(F& f) {
  std::vector<std::string> v;
  for (auto* line : f.Lines()) {
    // The branch for the other character width is discarded at compile time; pushing a wide
    // pointer into std::string would not compile.
    if constexpr (sizeof(*line) == 1) v.push_back(line);
    else v.push_back(U8(line));
  }
  return v;
}
typedef std::vector<std::string> Lines;
}  // namespace

using TextFiles = ScratchDir;

TEST_F(TextFiles, SplittingTable) {
  struct Case { std::string bytes; Lines lines; } cases[] = {
      {"a\r\n\r\nb", {"a", "b"}},  // a run of separators ends one line
      {"\r\nx", {"", "x"}},        // a leading separator gives one empty line
      {"x\r\n", {"x"}},
      {"", {}},
      {std::string("one\ntwo\0\0\0", 10), {"one", "two"}},
      {"\xEF\xBB\xBFkeep", {"\xEF\xBB\xBFkeep"}},  // no special UTF-8 mark handling
  };
  for (const auto& c : cases) {
    // A fresh object for each row, because loaded lines accumulate.
    CTXTFile f;
    // The explicit size lets zeros through: the row with trailing zeros passes 3 + 1 + 3 + 3 = 10
    // bytes and must still give two lines.
    f.LoadFromBuffer(c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    EXPECT_EQ(LinesOf(f), c.lines) << c.bytes;
  }
  std::vector<char> page(4096, 0);
  // 5 + 2 + 4 = 11 bytes, without the literal's terminator; the zeros left in the page must not
  // become lines.
  memcpy(page.data(), "short\r\ntext", 11);
  CTXTFile f;
  EXPECT_EQ(f.SplitLines(page.data(), 4096), 2);
  EXPECT_TRUE(f.AddSeparators(";"));
  f.LoadFromBuffer("p;q", 3);  // lines accumulate
  // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(LinesOf(f), (Lines{"short", "text", "p", "q"}));
  std::string many(130, ',');
  EXPECT_FALSE(f.AddSeparators(many.c_str()));
}

TEST_F(TextFiles, EightBitOpenSaveReopen) {
  WriteBytes("a.txt", "one\ntwo\r\nthree");
  CTXTFile f;
  ASSERT_TRUE(f.Open(W("a.txt").c_str()));
  EXPECT_EQ(LinesOf(f), (Lines{"one", "two", "three"}));
  f.AddLine("four");
  EXPECT_STREQ(f.GetLastAddedLine(), "four");
  ASSERT_TRUE(f.Save(W("a.txt").c_str()));  // its own name: closed, written, reopened
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(ReadBytes("a.txt"), "one\r\ntwo\r\nthree\r\nfour\r\n");
  // The reload must replace the old lines; adding to them would give 8.
  EXPECT_EQ(LinesOf(f).size(), 4u);
  ASSERT_TRUE(f.Save(W("b.txt").c_str()));
  EXPECT_WEQ(W("b.txt").c_str(), f.GetPath());
  EXPECT_FALSE(f.Save(W("missing/c.txt").c_str()));
  f.Close();
  EXPECT_EQ(f.GetLineCount(), 0);
  EXPECT_FALSE(f.IsOpen());

  // The explicit length keeps the final zero byte, at which a plain C string would end.
  WriteBytes("bom.txt", std::string("\xFF\xFEx\0", 4));
  CTXTFile g;
  EXPECT_FALSE(g.Open(W("bom.txt").c_str()));
  EXPECT_FALSE(g.IsOpen());
  EXPECT_FALSE(g.Open(W("none.txt").c_str()));
}

TEST_F(TextFiles, EditLines) {
  CTXTFile f;
  f.LoadFromBuffer("A\nBq\nC", 6);
  // Takes "B" out of "Bq" and puts "X\r\nY" there; the separator splits the line, and the rest "q"
  // stays behind "Y".
  ASSERT_TRUE(f.ReplaceText(1, 0, 1, "X\r\nY"));
  EXPECT_EQ(LinesOf(f), (Lines{"A", "X", "Yq", "C"}));
  EXPECT_FALSE(f.ReplaceText(2, 1, 1, "z"));  // position + count reaches the end
  EXPECT_FALSE(f.ReplaceText(9, 0, 0, "z"));
  EXPECT_EQ(LinesOf(f), (Lines{"A", "X", "Yq", "C"}));
  ASSERT_TRUE(f.InsertText(0, 99, "bc"));
  ASSERT_TRUE(f.InsertText(2, -5, ">"));
  ASSERT_TRUE(f.InsertText(10, 3, "new"));
  EXPECT_EQ(LinesOf(f), (Lines{"Abc", "X", ">Yq", "C", "new"}));

  CTXTFile g;
  g.LoadFromBuffer("\n\nx\n", 4);
  g.AddLine(nullptr);
  TListIter pos = g.Lines().GetFirst();
  ASSERT_TRUE(g.NextNonEmptyLine(pos));
  EXPECT_STREQ(CTXTFile::LineList::GetAt(pos), "x");
  // Steps past "x" first, so that the second search has only the null line left, which must count
  // as empty.
  pos = pos->pNext;
  EXPECT_FALSE(g.NextNonEmptyLine(pos));
  EXPECT_EQ(pos, g.Lines().End());
  // Detached lines belong to whoever holds them.
  std::vector<char*> taken;
  // The pointers are collected before DetachLines, because the list is empty afterwards.
  for (char* line : g.Lines()) taken.push_back(line);
  g.DetachLines();
  EXPECT_EQ(g.GetLineCount(), 0);
  for (char* line : taken) delete[] line;
}

TEST_F(TextFiles, Utf16SavedFileIsWhatToolsExpect) {
  CUTXTFile f;
  f.AddLine(u"Gr\u00fc\u00dfe");
  f.AddLine(u"\u65e5\u672c \U0001F600");
  f.AddLine(u"");
  ASSERT_TRUE(f.Save(W("u.txt").c_str()));
  std::string bytes = ReadBytes("u.txt");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::string kind = RunCapture("file -b '" + dir + "/u.txt'");
  EXPECT_NE(kind.find("UTF-16, little-endian"), std::string::npos) << kind;
  EXPECT_NE(kind.find("CRLF"), std::string::npos) << kind;
  std::string utf8 = RunCapture("iconv -f UTF-16 -t UTF-8 '" + dir + "/u.txt'");
  // The literal is split before "e" because the hex escape would otherwise take it as another
  // digit. The last CRLF belongs to the empty third line.
  EXPECT_EQ(utf8, "Gr\xC3\xBC\xC3\x9F" "e\r\n\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\r\n\r\n");
}

TEST_F(TextFiles, Utf16ReadsIconvOutput) {
  WriteBytes("src.txt", "first line\r\nzweite Zeile \xC3\xA4\n\xE2\x82\xAC end");
  // iconv's UTF-16 output carries a BOM and little-endian units here.
  RunCapture("iconv -f UTF-8 -t UTF-16 '" + dir + "/src.txt' > '" + dir + "/conv.txt'");
  RunCapture("iconv -f UTF-8 -t UTF-16BE '" + dir + "/src.txt' > '" + dir + "/be.txt'");
  CUTXTFile f;
  ASSERT_TRUE(HasUtf16Bom(W("conv.txt").c_str()));
  ASSERT_TRUE(f.Open(W("conv.txt").c_str()));
  EXPECT_EQ(LinesOf(f), (Lines{"first line", "zweite Zeile \xC3\xA4", "\xE2\x82\xAC end"}));
  CUTXTFile g;
  EXPECT_FALSE(g.Open(W("be.txt").c_str()));  // no FF FE mark
  EXPECT_FALSE(g.Open(W("src.txt").c_str()));
  EXPECT_FALSE(g.IsOpen());

  CUTXTFile m;
  const char16_t withBom[] = u"\uFEFFa\r\nb";
  // The size is in bytes: 12 with the terminator, so 10 are passed for five units.
  m.LoadFromBuffer(withBom, sizeof(withBom) - 2);
  EXPECT_EQ(LinesOf(m), (Lines{"a", "b"}));
}

TEST_F(TextFiles, Utf8Check) {
  WriteBytes("ok.txt", "plain \xC3\xA4 text");
  WriteBytes("bad.txt", "latin1 \xE4 text");
  WriteBytes("empty.txt", "");
  std::string cut(10239, 'a');
  // After 10239 letters the euro sign takes bytes 10240 to 10242.
  WriteBytes("cut.txt", cut + "\xE2\x82\xAC");  // the limit splits the euro sign
  EXPECT_TRUE(IsUtf8File(W("ok.txt").c_str()));
  EXPECT_FALSE(IsUtf8File(W("bad.txt").c_str()));
  EXPECT_FALSE(IsUtf8File(W("empty.txt").c_str()));
  EXPECT_FALSE(IsUtf8File(W("missing.txt").c_str()));
  EXPECT_TRUE(IsUtf8File(W("cut.txt").c_str()));
  WriteBytes("cutbad.txt", "ab\xE2\x82");
  EXPECT_FALSE(IsUtf8File(W("cutbad.txt").c_str()));  // the file itself ends mid-sequence
}

TEST_F(TextFiles, ImageOverMemoryAndFile) {
  char block[8] = "abcdefg";
  CImageFile mem;
  ASSERT_TRUE(mem.AttachMemory(7, block, false));
  char out[8] = {};
  // Only 7 - 4 = 3 bytes remain from offset 4, and the zeroed buffer terminates them.
  EXPECT_TRUE(mem.ReadAt(4, out, 10));  // cut to the block
  EXPECT_STREQ(out, "efg");
  EXPECT_FALSE(mem.ReadAt(7, out, 1));
  EXPECT_TRUE(mem.WriteAt(0, "XY", 2));
  EXPECT_EQ(std::string(block, 7), "XYcdefg");
  EXPECT_FALSE(mem.SetSize(3));
  mem.Close();
  EXPECT_EQ(std::string(block, 7), "XYcdefg");  // the caller's block stays
  CImageFile owned;
  EXPECT_FALSE(owned.AttachMemory(16, nullptr, true));

  CImageFile file;
  ASSERT_TRUE(file.Create(W("img.bin").c_str(), 10));
  EXPECT_EQ(file.GetSize(), 10);
  // Writing past the end grows the file: 8 + 4 = 12.
  EXPECT_TRUE(file.WriteAt(8, "tail", 4));
  EXPECT_EQ(file.GetSize(), 12);
  file.Close();
  CImageFile ro;
  ASSERT_TRUE(ro.Open(W("img.bin").c_str()));
  EXPECT_TRUE(ro.WriteAt(0, "HEAD", 4));  // reopened for writing on demand
  char page[kPageBytes];
  EXPECT_TRUE(ro.ReadPage(0, page));
  EXPECT_EQ(std::string(page, 12), std::string("HEAD\0\0\0\0tail", 12));
  // The page buffer starts uninitialized, so this zero shows that ReadPage fills the part behind
  // the file's end.
  EXPECT_EQ(page[12], 0);
  EXPECT_FALSE(ro.ReadAt(13, page, 1));
  EXPECT_TRUE(ro.DeleteNamedFile());
  EXPECT_FALSE(ro.Open(W("img.bin").c_str()));
}
