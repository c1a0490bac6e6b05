// The Language folder as built: the key list, every listed language complete
// and well formed; and the checks and the scanner catching what they must.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/language/key_scan.h"
#include "data/language/language_text.h"

namespace {

// Binary mode keeps the byte-order mark and CR LF pairs as they are on disk, which the format
// checks depend on. A file that cannot be opened gives an empty string, so callers test for that.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Without QV_BIN_DIR the path is relative to the working directory. The result ends in a slash, so
// callers append a bare file name.
std::string LanguageDir() {
  const char* bin = std::getenv("QV_BIN_DIR");
  return std::string(bin ? bin : "build/bin") + "/Language/";
}

// One key a line, blank lines dropped. Lines are split at LF alone, so a CR would stay as part of
// the key.
std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  std::istringstream in(ReadFile(LanguageDir() + "English.keys"));
  std::string k;
  while (std::getline(in, k))
    if (!k.empty()) keys.push_back(k);
  return keys;
}

// Builds the bytes of a UTF-16LE file, low byte first: U+00D6 becomes D6 00. With mark false the
// FF FE at the start is left out, which makes the unmarked case for the encoding check.
std::string Utf16File(const std::u16string& text, bool mark = true) {
  std::string bytes = mark ? "\xFF\xFE" : "";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// The english field also names the language's .txt file; id has to be unique across the list.
struct ListRow {
  std::string english, local, id;
};

std::vector<ListRow> LanguageList() {
  std::string bytes = ReadFile(LanguageDir() + "Language.lst");
  std::u16string text;
  // Starts at 2 to step over the byte-order mark, and stops before an odd last byte. The casts to
  // unsigned char matter where char is signed: a byte from 0x80 up would otherwise widen to a
  // negative int and set the high bits.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  std::vector<ListRow> rows;
  std::istringstream in(qv::ToUtf8(text));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // Cuts at the first and the last bar, so "A|B|7" gives "A", "B" and "7". A line with no bar or
    // just one has no middle field and is skipped.
    size_t a = line.find('|'), b = line.rfind('|');
    if (a == std::string::npos || a == b) continue;
    rows.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return rows;
}

}  // namespace

TEST(LanguageFolder, KeyListHoldsTheWindowsTextsAndNoData) {
  std::vector<std::string> keys = Keys();
  // Fatal, because the checks below would pass over a missing or empty key list without testing
  // anything.
  ASSERT_GT(keys.size(), 500u);
  std::set<std::string> set(keys.begin(), keys.end());
  // A menu table, a translation call through a string wrapper, a dialog's message and a preset name.
  for (const char* k : {"Undo", "Please enter an integer.", "Are you sure to delete the layer ?", "Gaussian Blur"})
    EXPECT_TRUE(set.count(k)) << k;
  for (const std::string& k : keys) {
    // The translation sources put a tab between key and text, so a key containing one could not be
    // written as a row.
    EXPECT_EQ(k.find('\t'), std::string::npos) << k;
    // Compares the first five characters only: file paths are data, not text to translate.
    EXPECT_NE(k.compare(0, 5, "Data/"), 0) << k;
  }
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(LanguageFolder, EveryListedLanguageIsCompleteAndWellFormed) {
  std::vector<std::string> keys = Keys();
  std::vector<ListRow> rows = LanguageList();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].english, "English");
  std::set<std::string> ids;
  for (const ListRow& row : rows) {
    // The second member of insert's result is false when the id is already in the set, so a
    // repeated id fails here.
    EXPECT_TRUE(ids.insert(row.id).second) << "LANGID twice: " << row.id;
    EXPECT_FALSE(row.local.empty()) << row.english;
    // The keys are themselves the English texts, so English needs no translation file.
    if (row.english == "English") continue;
    std::string bytes = ReadFile(LanguageDir() + row.english + ".txt");
    // A missing file ends the whole test here, while the softer checks let the loop go on to the
    // next language.
    ASSERT_FALSE(bytes.empty()) << "no file for " << row.english;
    std::vector<std::string> problems = qvlang::CheckLanguageFile(bytes, keys);
    std::string shown;
    // At most 30 problems are listed, though the message still gives the full count.
    for (size_t i = 0; i < problems.size() && i < 30; ++i) shown += "\n  " + problems[i];
    EXPECT_TRUE(problems.empty()) << row.english << ": " << problems.size() << " problems" << shown;
  }
}

TEST(LanguageFolder, TestLanguageIsCompleteLongerAndKeepsSpecifiers) {
  std::vector<std::string> keys = Keys();
  EXPECT_TRUE(qvlang::CheckLanguageFile(ReadFile(QV_PSEUDO_LANGUAGE), keys).empty());
  // Each tail is what the made-up text has to end with: closing dots or a colon stay last, and the
  // other texts end in the closing bracket U+27E7.
  struct Case {
    const char* key;
    const char* tail;
  } cases[] = {{"Open...", "..."}, {"Width:", ":"}, {"%s ( CTRL + C )", "\u27E7"}, {"&File", "\u27E7"},
               {"%0.0f%% done, %d left", "\u27E7"}};
  for (const Case& c : cases) {
    std::string p = qvlang::PseudoText(c.key);
    std::u16string wide = qv::FromUtf8(p), original = qv::FromUtf8(c.key);
    // At least 1.4 times as long, counted in UTF-16 units and kept in whole numbers: "&File" has 5
    // units, so 70 / 10 asks for 7 or more.
    EXPECT_GE(wide.size() * 10, original.size() * 14) << p;
    EXPECT_EQ(qvlang::FormatSpecifiers(p), qvlang::FormatSpecifiers(c.key)) << p;
    EXPECT_EQ(p.compare(p.size() - std::strlen(c.tail), std::strlen(c.tail), c.tail), 0) << p;
    EXPECT_EQ(p.find(c.key), std::string::npos) << "not changed: " << p;
  }
  // The ampersand marks the menu's access key, so it has to survive the change of letters.
  EXPECT_NE(qvlang::PseudoText("&File").find('&'), std::string::npos);
}

TEST(LanguageCheck, FormatSpecifiers) {
  struct Case {
    const char* text;
    std::vector<std::string> formats;
  } cases[] = {
      {"Supports %d Languages", {"%d"}},
      {"%0.0f%% of %s", {"%0.0f", "%%", "%s"}},
      {"%s %.2f%s x %ld", {"%s", "%.2f", "%s", "%ld"}},
      {"between %2 and %1", {"%1", "%2"}},  // numbered: order free
      {"between %1 and %2.", {"%1", "%2"}},
      {"%2.1f mm", {"%2.1f"}},
      {"%5d items", {"%5d"}},
      {"100 % sure", {}},
  };
  // Plain specifiers are compared in text order, while numbered ones come back sorted, so a
  // translation may swap %1 and %2. The "% s" in "100 % sure" must not count, although printf
  // would read the space as a flag.
  for (const Case& c : cases) EXPECT_EQ(qvlang::FormatSpecifiers(c.text), c.formats) << c.text;
}

TEST(LanguageCheck, RefusesBrokenFiles) {
  std::vector<std::string> keys = {"Open", "Save %s", "Undo"};
  struct Case {
    std::string bytes;
    const char* problem;  // start of the first problem, or "" for none
  } cases[] = {
      {Utf16File(u"Open\r\nÖffnen\r\nSave %s\r\n%s speichern\r\nUndo\r\nRückgängig\r\n"), ""},
      {Utf16File(u"Open\r\nÖffnen\r\nSave %s\r\n%s speichern\r\nUndo\r\nRückgängig\r\n", false), "not UTF-16LE"},
      {std::string("Open\r\n"), "not UTF-16LE"},
      {Utf16File(u"Open\nÖffnen\n"), "line 1 not ended by CR LF"},
      {Utf16File(u"Open\r\nÖffnen\r\nSave %s\r\n%s speichern\r\nUndo\r\nRückgängig"), "the last line"},
      {Utf16File(u"Open\r\nÖffnen\r\nSave %s\r\n%s speichern\r\n"), "no translation: Undo"},
      {Utf16File(u"Open\r\n;Öffnen\r\nSave %s\r\n%s speichern\r\nUndo\r\nRückgängig\r\n"), "left untranslated: Open"},
      {Utf16File(u"Open\r\nÖffnen\r\nSave %s\r\n%d speichern\r\nUndo\r\nRückgängig\r\n"), "format specifiers differ"},
      {Utf16File(u"Open\r\nÖffnen\r\nSave %s\r\nspeichern\r\nUndo\r\nRückgängig\r\n"), "format specifiers differ"},
  };
  // Only the first problem is compared, so the order of the checks counts too: the LF-only file
  // also lacks two keys, but its line ending must be reported first.
  for (const Case& c : cases) {
    std::vector<std::string> problems = qvlang::CheckLanguageFile(c.bytes, keys);
    if (!*c.problem) {
      EXPECT_TRUE(problems.empty()) << problems[0];
    } else {
      ASSERT_FALSE(problems.empty()) << c.problem;
      // Matching just the start leaves the message free to go on with details.
      EXPECT_EQ(problems[0].compare(0, std::strlen(c.problem), c.problem), 0) << problems[0];
    }
  }
}

TEST(LanguageCheck, SourcesNeedTabsAndOneRowPerKey) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string err;
  // A # line, a blank line and a CR before the LF are accepted and add no row, which leaves two
  // pairs.
  EXPECT_TRUE(qvlang::ParseSource("# German\nOpen\tÖffnen\r\n\nUndo\tRückgängig\n", pairs, err));
  EXPECT_EQ(pairs.size(), 2u);
  // In turn: no tab, no translation, no key, and the same key twice.
  for (const char* bad : {"Open Öffnen\n", "Open\t\n", "\tÖffnen\n", "Open\tÖffnen\nOpen\tAuf\n"}) {
    // Emptied so that rows left from an earlier call cannot be the reason the next source is
    // refused.
    pairs.clear();
    EXPECT_FALSE(qvlang::ParseSource(bad, pairs, err)) << bad;
  }
}

TEST(KeyScan, FindsShownTextsAndLeavesDataOut) {
  const char* source = R"src(
#include "menu.h"
const Item kMenu[] = {{ID_UNDO, u"Undo"}, {0, u"&Open..."}, {1, u"Save the active image"}};
void F() {
  Tr(u"Do you want to "  u"exit ?");
  qv::UiTr(QStringLiteral("Please enter a number."));
  ShowsTr(u"pixels");                         // one small word, but translated
  cfg.GetInt(u"Browse Setting", u"Music", 0);  // settings
  node.setAttribute(u"Line Width", 3);         // XML
  Load(u"Data/Sample/Sample.webp");
  const WCHAR* key = u"BatchOptimize";          // code names
  const WCHAR* small = u"name";
  QString narrow = "Not Shown Text";           // narrow literal outside a translation call
  // Tr(u"Commented Out")
  /* u"Also Commented" */
  char q = '"'; Tr(u"After a quote \"char\"");
  Tr(u"Rotate 90\u00B0");
  grid->addWidget(Label(this, IDC_WIDTH_LABEL, "Cell width"));  // a label made from its key
}
)src";
  std::set<std::string> keys;
  qvlang::CollectKeys(source, keys);
  std::set<std::string> expected = {"Undo", "&Open...", "Save the active image", "Do you want to exit ?",
                                    "Please enter a number.", "pixels", "After a quote \"char\"", "Rotate 90\u00B0",
                                    "Cell width"};
  // Comparing whole sets catches a missed text as well as a wrongly collected one. "pixels" counts
  // because it is in a translation call, while the similar small word "name" does not.
  EXPECT_EQ(keys, expected);
}
