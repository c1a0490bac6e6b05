// Loading and saving: the suite's UTF-16 form, other encodings, malformed
// input, and saves that fail.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/slimxml/slimxml.h"
#include "platform/win/text.h"

using slim::XmlDocument;
using slim::XmlNode;

namespace {

// Gives each test a fresh folder of its own, removed with all its content afterwards, so tests can
// reuse file names and check exactly which files a save leaves.
class SlimXmlIo : public testing::Test {
 protected:
  void SetUp() override {
    const char* base = getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place, which is why the template is a modifiable
    // string. An empty TMPDIR counts as unset.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/slimxml.XXXXXX";
    ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { Run("rm -rf '" + dir_ + "'"); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::u16string W(const std::string& s) { return qv::FromUtf8(s); }

  // Runs a shell command and returns the wait status from pclose, not the plain exit code; 0 still
  // means that the command ended normally with success. Error output is mixed into `out`, and text
  // is appended, so a caller reusing a string must clear it.
  static int Run(const std::string& cmd, std::string* out = nullptr) {
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[512];
    size_t n;
    // The pipe is read to its end even when nobody wants the text, so the command cannot stall on
    // a full pipe or fail by writing to a closed one.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
      if (out) out->append(buf, n);
    }
    return pclose(p);
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
  }

  // Names come in the order of the folder, which is not sorted; a test expecting several files
  // would have to sort them first.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    return names;
  }

  std::string dir_;
};

// A document with what usually breaks round trips: non-ASCII in names and
// values, markup characters, white space at the edges, mixed content.
void BuildSample(XmlDocument& doc) {
  // The document passed in must be empty: it accepts a single root, so a second addChild would
  // give null here.
  XmlNode* root = doc.addChild(u"QVPage");
  root->setAttribute(u"Version", 1);
  XmlNode* layers = root->addChild(u"Layers");
  XmlNode* layer = layers->addChild(u"Layer");
  layer->setAttribute(u"name", u"Caf\u00e9 \u4e2d\u6587 \U0001F600");
  layer->setAttribute(u"markup", u"a<b>&c\"d'e");
  // XML readers turn a literal tab or line break in an attribute into a space, so this value
  // survives only if the writer escapes them.
  layer->setAttribute(u"blanks", u" lead\ttab\nlf\r\ncrlf trail ");
  layer->setAttribute(u"empty", u"");
  // The sequence "]]>" may not stand literally in character data, and the blanks at both ends must
  // not be trimmed.
  layer->addChild(u"Text", u"  5 < 6 && 7 > 3 ]]> \"q\" 'a'  ");
  // Holds all three kinds of line break. XML reading folds CR LF and a lone CR into LF, so getting
  // the same text back needs more than writing it as it stands.
  layer->addChild(u"Lines", u"one\r\ntwo\nthree\rfour");
  layer->addChild(u"Blank", u"   ");
  layer->addChild(u"\u540d\u524d", u"\u00fc\u00f1\u00ee\u00e7\u00f8d\u00e9");
  XmlNode* mixed = layer->addChild(u"Mixed", u"before children");
  mixed->addChild(u"b", u"bold");
  mixed->addChild(u"i");
  // White space alone beside a child looks just like indentation, yet it was set as text and has
  // to come back.
  XmlNode* spaced = layer->addChild(u"Spaced", u" \t ");
  spaced->addChild(u"kid");
  XmlNode* pages = root->addChild(u"Pages");
  pages->setAttribute(u"SCT", 2);
  // Gives Update 0, 1, 0 and x0 0, -10, -20, so negative numbers are covered too.
  for (int k = 0; k < 3; ++k) {
    XmlNode* p = pages->addChild(u"Page");
    p->setAttribute(u"Update", k % 2);
    p->setAttribute(u"x0", -k * 10);
  }
  pages->addChild(u"Empty");
}

// Compares names, text, attributes and children in order, depth first. A failed ASSERT leaves only
// the current call, so the comparison of the siblings goes on and one run can report several
// differences.
void ExpectSameTree(const XmlNode* a, const XmlNode* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::u16string(a->getName()), std::u16string(b->getName()));
  EXPECT_EQ(a->text(), b->text()) << "in " << qv::ToUtf8(a->getName());
  ASSERT_EQ(a->getAttributeCount(), b->getAttributeCount());
  for (size_t i = 0; i < a->getAttributeCount(); ++i) {
    EXPECT_EQ(std::u16string(a->getAttribute(i)->getName()), std::u16string(b->getAttribute(i)->getName()));
    EXPECT_EQ(a->getAttribute(i)->value(), b->getAttribute(i)->value());
  }
  // The equal count is what lets the loop below advance y without testing it for null.
  ASSERT_EQ(a->getChildCount(), b->getChildCount()) << "in " << qv::ToUtf8(a->getName());
  for (const XmlNode *x = a->getFirstChild(), *y = b->getFirstChild(); x;
       x = x->getNextSibling(), y = y->getNextSibling()) {
    ExpectSameTree(x, y);
  }
}

// UTF-16 bytes in either byte order, optionally with a BOM.
std::string Utf16Bytes(const std::u16string& s, bool bigEndian, bool bom) {
  // The BOM goes through the same byte swapping as the text, so it comes out as FF FE in
  // little-endian and FE FF in big-endian form.
  std::u16string t = bom ? u"\uFEFF" + s : s;
  std::string out;
  for (char16_t c : t) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    // '<' is 003C and becomes 3C 00, or 00 3C when big-endian. Characters beyond U+FFFF are
    // already two units, and each is swapped by itself.
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

}  // namespace

TEST_F(SlimXmlIo, SavedDocumentReadsBackEqual) {
  XmlDocument doc;
  BuildSample(doc);
  const struct {
    slim::Encode encode;
    const char* name;
  } forms[] = {{slim::UTF_16, "utf16.xml"}, {slim::UTF_8, "utf8.xml"}, {slim::UTF_8_NO_MARK, "plain.xml"}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.name);
    std::u16string path = W(Path(f.name));
    ASSERT_TRUE(doc.save(path.c_str(), f.encode));
    XmlDocument back;
    ASSERT_TRUE(back.loadFromFile(path.c_str()));
    ExpectSameTree(doc.getRootElement(), back.getRootElement());
    EXPECT_EQ(Run("xmllint --noout '" + Path(f.name) + "'"), 0);
    // Line breaks inside values do not break the CR LF form of the file.
    std::string bytes = ReadFile(Path(f.name));
    // Scans bytes, not characters. This works for UTF-16 because no other character of the sample
    // contains the byte 0A; adding one such as U+0A05 to BuildSample would raise a false alarm
    // here.
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != '\n') continue;
      // In UTF-16LE the low byte of the preceding CR lies two bytes back, past the zero high byte;
      // in UTF-8 it is the byte just before.
      size_t cr = f.encode == slim::UTF_16 ? i - 2 : i - 1;
      // Testing i first keeps the wrapped-around index of a line feed at the very start from being
      // used.
      ASSERT_TRUE(i >= 2 && bytes[cr] == '\r') << "bare LF at byte " << i;
    }
    // Saving what was read gives the same bytes.
    std::vector<BYTE> first, second;
    ASSERT_TRUE(doc.saveToMemory(first, f.encode));
    ASSERT_TRUE(back.saveToMemory(second, f.encode));
    EXPECT_EQ(first, second);
  }
  // xmllint reads our values the same way: its canonical form of one attribute.
  std::string out;
  EXPECT_EQ(Run("xmllint --xpath 'string(//Layer/@markup)' '" + Path("utf16.xml") + "'", &out), 0);
  // The line feed at the end is printed by xmllint and is not part of the value.
  EXPECT_EQ(out, "a<b>&c\"d'e\n");
  // Run appends, so the first answer would otherwise stay in front of the second.
  out.clear();
  EXPECT_EQ(Run("xmllint --xpath 'string(//Layer/@name)' '" + Path("utf16.xml") + "'", &out), 0);
  EXPECT_EQ(out, "Caf\u00e9 \u4e2d\u6587 \U0001F600\n");
}

TEST_F(SlimXmlIo, SavesTheSuitesUtf16Form) {
  XmlDocument doc;
  XmlNode* file = doc.addChild(u"Frame")->addChild(u"file");
  file->setAttribute(u"name", u"title.png");
  file->setAttribute(u"type", 5);
  // An attribute set to empty text must be written as author="", not dropped.
  file->setAttribute(u"author", u"");
  doc.getRootElement()->addChild(u"note", u"x\ny");
  std::string path = Path("title.xml");
  ASSERT_TRUE(doc.save(W(path).c_str()));

  // One tab per level below the root, "/>" for an element without content, and the LF inside the
  // note written as CR LF like the other line ends.
  std::u16string expected =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
      u"<Frame>\r\n"
      u"\t<file name=\"title.png\" type=\"5\" author=\"\"/>\r\n"
      u"\t<note>x\r\ny</note>\r\n"
      u"</Frame>\r\n";
  EXPECT_EQ(ReadFile(path), Utf16Bytes(expected, false, true));

  std::string kind;
  Run("file -b '" + path + "'", &kind);
  EXPECT_NE(kind.find("UTF-16, little-endian"), std::string::npos) << kind;
  EXPECT_NE(kind.find("CRLF"), std::string::npos) << kind;
  EXPECT_EQ(Run("xmllint --noout '" + path + "'"), 0);

  // UTF-8 when asked, with the matching declaration.
  std::vector<BYTE> u8;
  ASSERT_TRUE(doc.saveToMemory(u8, slim::UTF_8));
  EXPECT_EQ(std::string(u8.begin(), u8.end()),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Frame>\r\n"
            "\t<file name=\"title.png\" type=\"5\" author=\"\"/>\r\n\t<note>x\r\ny</note>\r\n</Frame>\r\n");

  XmlDocument empty;
  EXPECT_FALSE(empty.save(W(Path("none.xml")).c_str())) << "no root, no file";
  EXPECT_FALSE(empty.saveToMemory(u8));
  // A refused save must not even create the file.
  EXPECT_EQ(access(Path("none.xml").c_str(), F_OK), -1);
}

TEST_F(SlimXmlIo, LoadsUtf8AndUtf16WithOrWithoutBom) {
  const std::u16string text =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<WordArts>\n\t<WordArt>"
      u"<Name>Gr\u00fcn \u7eff \U0001F33F</Name><TextColor>FF00FF00</TextColor></WordArt>\n</WordArts>\n";
  // The UTF-8 bytes keep a declaration that says UTF-16, so these inputs load only if the reader
  // goes by the bytes and not by the declared encoding.
  const std::string utf8 = qv::ToUtf8(text);
  const struct {
    const char* name;
    std::string bytes;
  } inputs[] = {
      {"utf8", utf8},
      {"utf8 bom", "\xEF\xBB\xBF" + utf8},
      {"utf16le", Utf16Bytes(text, false, false)},
      {"utf16le bom", Utf16Bytes(text, false, true)},
      {"utf16be", Utf16Bytes(text, true, false)},
      {"utf16be bom", Utf16Bytes(text, true, true)},
      {"utf16le leading blank", Utf16Bytes(u"\r\n " + text.substr(text.find(u"<WordArts")), false, false)},
      {"utf16be leading blank", Utf16Bytes(u"\t" + text.substr(text.find(u"<WordArts")), true, false)},
  };
  // The two inputs with a leading blank have no declaration, since XML allows one only at the very
  // start. Without a BOM, their byte order has to be recognised from white space: 0D 00 for the
  // little-endian one, 00 09 for the big-endian one.
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.name);
    std::string path = Path("in.xml");
    WriteFile(path, in.bytes);
    XmlDocument doc;
    ASSERT_TRUE(doc.loadFromFile(W(path).c_str()));
    XmlNode* art = doc.findChild(u"WordArts")->findChild(u"WordArt");
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->findChild(u"Name")->text(), u"Gr\u00fcn \u7eff \U0001F33F");
    // This value does not fit a signed 32-bit integer, so it also shows that getHex covers the
    // full range.
    EXPECT_EQ(art->findChild(u"TextColor")->getHex(), 0xFF00FF00u);
    XmlDocument mem;
    ASSERT_TRUE(mem.loadFromMemory(in.bytes.data(), in.bytes.size()));
    ExpectSameTree(doc.getRootElement(), mem.getRootElement());
  }
  // A file converted by iconv, the way another tool would write it.
  WriteFile(Path("src.xml"), utf8);
  // iconv writes no BOM when the byte order is named in the target encoding, so this is big-endian
  // input that has to be detected.
  ASSERT_EQ(Run("iconv -f UTF-8 -t UTF-16BE '" + Path("src.xml") + "' > '" + Path("be.xml") + "'"), 0);
  XmlDocument be;
  ASSERT_TRUE(be.loadFromFile(W(Path("be.xml")).c_str()));
  EXPECT_EQ(be.getRootElement()->findChild(u"WordArt")->findChild(u"Name")->text(),
            u"Gr\u00fcn \u7eff \U0001F33F");

  XmlDocument str;
  // &#x1F600; becomes a surrogate pair and &#233; a single unit. Inside the CDATA section '<' and
  // '&' are plain characters, and its content joins the text decoded before it.
  ASSERT_TRUE(
      str.loadFromString(u"<a x=\"&#x1F600;&#233;&lt;\">&amp;&quot;&apos;&gt;<![CDATA[<raw&>]]></a>"));
  EXPECT_EQ(str.getRootElement()->readAttributeAsString(u"x"), std::u16string(u"\U0001F600\u00e9<"));
  EXPECT_EQ(str.getRootElement()->text(), u"&\"'><raw&>");

  // Declarations, comments, processing instructions and a plain DOCTYPE are skipped.
  ASSERT_TRUE(str.loadFromString(
      u"<?xml version=\"1.0\"?>\n<!-- c --><!DOCTYPE a>\n<?pi x?><a><!-- in --><b/>t</a>\n"));
  // The comment is not counted as a child, and the text "t" belongs to <a> although it follows
  // <b/>.
  EXPECT_EQ(str.getRootElement()->getChildCount(), 1u);
  EXPECT_EQ(str.getRootElement()->text(), u"t");
}

TEST_F(SlimXmlIo, MalformedInputFailsAndLeavesTheDocumentEmpty) {
  const std::string bad[] = {
      "",
      "   \r\n",
      "<a>",
      "<a><b></a>",
      "<a></b>",
      "<a x=\"1></a>",
      "<a>&foo;</a>",
      "<a>&#xZZ;</a>",
      "<a>&#0;</a>",
      "<a>&#x110000;</a>",
      "<a>&#xD800;</a>",
      "<a>&amp</a>",
      "<a>fish & chips</a>",
      "<a x=\"&bogus;\"/>",
      "<a x=\"<\"/>",
      "<a x=\"1\" x=\"2\"/>",
      "<a/><b/>",
      "junk<a/>",
      "<a/>junk",
      "<a>\x01</a>",
      "<1a/>",
      "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
      std::string("\xFF\xFE<\0a\0>\0", 8),
      std::string("<a>x\0y</a>", 10),
  };
  // The last two inputs are built with explicit lengths because they contain zero bytes: an
  // unclosed UTF-16 "<a>" after its BOM, 8 bytes, and a NUL inside element text, 10 bytes.
  for (const std::string& b : bad) {
    SCOPED_TRACE(b);
    XmlDocument doc;
    // Starting from a filled document shows that a failed load clears the old content and does not
    // merely add nothing.
    ASSERT_TRUE(doc.loadFromString(u"<old/>"));
    EXPECT_FALSE(doc.loadFromMemory(b.data(), b.size()));
    EXPECT_EQ(doc.getRootElement(), nullptr);
    EXPECT_EQ(doc.getChildCount(), 0u);
  }

  // Every cut of a valid file short of its closing tag fails; none crashes.
  XmlDocument sample;
  BuildSample(sample);
  std::vector<BYTE> full;
  ASSERT_TRUE(sample.saveToMemory(full));
  // CR LF takes four bytes in UTF-16. Cuts from here on still hold the complete closing tag and
  // must load, including those that end in half a unit.
  const size_t closed = full.size() - 4;  // without the final CR LF
  for (size_t cut = 0; cut < full.size(); ++cut) {
    XmlDocument doc;
    bool ok = doc.loadFromMemory(full.data(), cut);
    if (cut < closed)
      ASSERT_FALSE(ok) << "cut at " << cut;
    else
      EXPECT_TRUE(ok);
  }

  // Binary junk, some of it starting like XML.
  std::mt19937 rng(1234);
  // The generator has a fixed seed, so a failing round number can be reproduced. Each round uses 1
  // to 400 random bytes.
  for (int round = 0; round < 300; ++round) {
    std::string junk(1 + rng() % 400, '\0');
    for (char& c : junk) c = static_cast<char>(rng());
    // With a valid opening tag in front, the junk is met as element content and not rejected at
    // the root.
    if (round % 3 == 0) junk = "<a>" + junk;
    if (round % 3 == 1) junk = "\xFF\xFE<\0a\0>\0" + junk;
    XmlDocument doc;
    EXPECT_FALSE(doc.loadFromMemory(junk.data(), junk.size())) << "round " << round;
  }

  XmlDocument doc;
  EXPECT_FALSE(doc.loadFromFile(W(Path("missing.xml")).c_str()));
  // On POSIX systems a folder can be opened for reading and fails only at the read, so this takes
  // another path than the missing file.
  EXPECT_FALSE(doc.loadFromFile(W(dir_).c_str())) << "a folder";
  WriteFile(Path("empty.xml"), "");
  EXPECT_FALSE(doc.loadFromFile(W(Path("empty.xml")).c_str()));
  EXPECT_FALSE(doc.loadFromFile(nullptr));
  EXPECT_FALSE(doc.loadFromMemory(nullptr, 0));
}

TEST_F(SlimXmlIo, FailedSaveLeavesTheOldFile) {
  std::string path = Path("keep.xml");
  WriteFile(path, "<old/>");
  XmlDocument big;
  XmlNode* root = big.addChild(u"r");
  // Each item line is 48 characters, 96 bytes in UTF-16, so the file comes to about 192,000 bytes,
  // far beyond the limit of 4096 set below.
  for (int i = 0; i < 2000; ++i) root->addChild(u"item", u"some text to make the file large");

  // A write that fails half way: the file-size limit stops the temporary file.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process; when it is ignored, the write past the limit fails with
  // an error that save can report.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be restored without
  // special rights.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit and the signal handler are restored. An
  // ASSERT in between would return early and leave the limit on for the rest of the process.
  bool saved = big.save(W(path).c_str());
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFile(path), "<old/>");
  EXPECT_EQ(Entries(), std::vector<std::string>{"keep.xml"}) << "no temporary file left behind";

  EXPECT_FALSE(big.save(W(Path("no/such/folder/x.xml")).c_str()));
  EXPECT_FALSE(big.save(W(dir_).c_str())) << "a folder is not replaced";
  EXPECT_FALSE(big.save(nullptr));

  // A successful save replaces the file and keeps its permissions.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(big.save(W(path).c_str()));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  XmlDocument back;
  ASSERT_TRUE(back.loadFromFile(W(path).c_str()));
  EXPECT_EQ(back.getRootElement()->getChildCount(), 2000u);

  // Saving through a link replaces the linked file and keeps the link.
  ASSERT_EQ(symlink("keep.xml", Path("link.xml").c_str()), 0);
  XmlDocument small_doc;
  small_doc.addChild(u"small");
  ASSERT_TRUE(small_doc.save(W(Path("link.xml")).c_str()));
  struct stat lst;
  // lstat looks at the link itself; stat would follow it and report a regular file even if the
  // link were intact.
  ASSERT_EQ(lstat(Path("link.xml").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
  // Reading through the real name shows that the new content reached the linked file.
  ASSERT_TRUE(back.loadFromFile(W(path).c_str()));
  EXPECT_EQ(std::u16string(back.getRootElement()->getName()), u"small");
}
