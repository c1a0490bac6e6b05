// Building, walking and editing documents, and the typed value rules.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/slimxml/slimxml.h"

using slim::XmlAttribute;
using slim::XmlDocument;
using slim::XmlNode;

namespace {

// Joins the direct children's names with commas by following the sibling links, so one string
// checks both membership and order. A parent without children gives an empty string.
std::u16string Names(const XmlNode* parent) {
  std::u16string s;
  for (const XmlNode* c = parent->getFirstChild(); c; c = c->getNextSibling()) {
    if (!s.empty()) s += u',';
    s += c->getName();
  }
  return s;
}

}  // namespace

TEST(SlimXmlModel, ChildrenAreAddedFoundInsertedAndRemoved) {
  XmlDocument doc;
  XmlNode* root = doc.addChild(u"Effects");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(doc.getRootElement(), root);
  EXPECT_EQ(root->getParent(), &doc);
  EXPECT_EQ(doc.addChild(u"Second"), nullptr) << "a document has one root";

  XmlNode* a = root->addChild(u"Effect", u"one");
  XmlNode* id = root->addChild(u"ID");
  XmlNode* b = root->addChild(u"Effect", u"two");
  // The insertion goes in front of a, which was the first child, so the head of the list has to
  // move to the new node.
  XmlNode* first = root->insertChild(u"Head", a);
  EXPECT_EQ(Names(root), u"Head,Effect,ID,Effect");
  EXPECT_EQ(root->getChildCount(), 4u);
  EXPECT_EQ(root->getChild(0), first);
  EXPECT_EQ(root->getChild(3), b);
  EXPECT_EQ(root->getChild(4), nullptr);
  EXPECT_EQ(root->getLastChild(), b);
  EXPECT_EQ(b->getPrevSibling(), id);

  std::vector<std::u16string> seen;
  // The search resumes after e itself, so ID between the two matches is skipped and the loop ends
  // on null.
  for (XmlNode* e = root->findChild(u"Effect"); e; e = e->findNextSibling(u"Effect"))
    seen.push_back(e->getString());
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"one", u"two"}));
  EXPECT_EQ(root->findChild(u"effect"), nullptr) << "names compare exactly";
  // A prefix must not match: the comparison has to reach the end of both names.
  EXPECT_EQ(root->findChild(u"Effec"), nullptr);

  XmlNode* other = doc.addChild(u"x");  // refused, so not a child of root either
  // other is null here, so this is the null argument case.
  EXPECT_FALSE(root->removeChild(other));
  XmlDocument elsewhere;
  XmlNode* foreign = elsewhere.addChild(u"r");
  // foreign has a parent, but it is another document, so neither removal nor insertion through
  // root may touch its links.
  EXPECT_FALSE(root->removeChild(foreign));
  EXPECT_EQ(root->insertChild(u"y", foreign), nullptr);

  // Gives a two levels of descendants so that its removal has to free a subtree; a must not be
  // used afterwards.
  a->addChild(u"Deep")->addChild(u"Deeper");
  EXPECT_TRUE(root->removeChild(a));
  EXPECT_EQ(Names(root), u"Head,ID,Effect");
  // Removes the first and then the last child. id is left with no neighbours, so both ends of the
  // list must point at it.
  EXPECT_TRUE(root->removeChild(first));
  EXPECT_TRUE(root->removeChild(b));
  EXPECT_EQ(Names(root), u"ID");
  EXPECT_EQ(root->getFirstChild(), id);
  EXPECT_EQ(root->getLastChild(), id);
  root->removeAllChildren();
  EXPECT_FALSE(root->hasChild());
  EXPECT_EQ(root->getChildCount(), 0u);
  EXPECT_NE(root->addChild(u"again"), nullptr);
}

TEST(SlimXmlModel, RefusesWhatXmlCannotHold) {
  XmlDocument doc;
  XmlNode* root = doc.addChild(u"r");
  // The same table drives element and attribute names, since both must follow one rule. A
  // character above U+FFFF, held as a surrogate pair, is accepted; a lone surrogate is not.
  struct {
    const char16_t* name;
    bool ok;
  } names[] = {
      {u"a", true},          {u"_x", true},   {u"ns:a", true}, {u"\u00e9t\u00e9", true}, {u"a-1.b", true},
      {u"\U00010000", true}, {u"", false},    {u"1a", false},  {u"-a", false},           {u"a b", false},
      {u"a<", false},        {u"a=b", false}, {u"a\"", false}, {u"\xD800", false},       {u"a\x01", false},
  };
  for (const auto& c : names) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    EXPECT_EQ(root->addChild(c.name) != nullptr, c.ok);
    EXPECT_EQ(root->setAttribute(c.name, u"v") != nullptr, c.ok);
  }
  EXPECT_EQ(root->addChild(nullptr), nullptr);

  ASSERT_TRUE(root->setString(u"kept"));
  // One control character, an unpaired high and an unpaired low surrogate, a noncharacter and a
  // vertical tab. Each must be refused before anything changes, so the old text stays and neither
  // attribute nor child appears.
  const char16_t* badText[] = {u"a\x01", u"\xD800x", u"x\xDC00", u"\xFFFE", u"\x0B"};
  for (const char16_t* t : badText) {
    EXPECT_FALSE(root->setString(t));
    EXPECT_EQ(root->text(), u"kept");
    EXPECT_EQ(root->setAttribute(u"at", t), nullptr);
    EXPECT_EQ(root->addChild(u"c", t), nullptr);
  }
  EXPECT_FALSE(root->hasAttribute(u"at"));
  EXPECT_TRUE(root->setString(u"tab\tlf\ncr\r pair \U0001F600"));

  // The document node holds a root and nothing else: no text, attributes or name.
  EXPECT_FALSE(doc.setString(u"x"));
  EXPECT_EQ(doc.setAttribute(u"a", u"b"), nullptr);
  EXPECT_FALSE(doc.setName(u"x"));
  EXPECT_TRUE(root->setName(u"renamed"));
  EXPECT_FALSE(root->setName(u"bad name"));
  EXPECT_EQ(std::u16string(root->getName()), u"renamed");
}

TEST(SlimXmlModel, AttributesKeepOrderAndReadTyped) {
  XmlDocument doc;
  XmlNode* file = doc.addChild(u"file");
  file->setAttribute(u"name", u"frame.png");
  file->setAttribute(u"type", 5);
  file->setAttribute(u"author", u"");
  file->setAttribute(u"name", u"other.png");  // replaces in place
  // DWORD picks the unsigned overload, which stores decimal: 0xFFFFE488 becomes 4294960264, not a
  // negative number.
  file->setAttribute(u"color", DWORD{0xFFFFE488});
  file->setAttribute(u"size", int64_t{5000000000});
  file->setAttribute(u"angle", 0.1);
  // Formatted as a float; widened to double first it would read 0.10000000149011612.
  file->setAttribute(u"scale", 0.1f);
  // bool promotes to int, so this stores 1 rather than the word true.
  file->setAttribute(u"flag", true);

  std::vector<std::u16string> order;
  for (size_t i = 0; i < file->getAttributeCount(); ++i) order.push_back(file->getAttribute(i)->getName());
  EXPECT_EQ(order, (std::vector<std::u16string>{u"name", u"type", u"author", u"color", u"size", u"angle",
                                                u"scale", u"flag"}));
  EXPECT_EQ(file->getAttribute(order.size()), nullptr);
  EXPECT_EQ(std::u16string(file->readAttributeAsString(u"name")), u"other.png");
  EXPECT_EQ(file->readAttributeAsInt(u"type"), 5);
  EXPECT_EQ(file->findAttribute(u"color")->value(), u"4294960264");
  EXPECT_EQ(file->readAttributeAsInt64(u"size"), 5000000000);
  EXPECT_EQ(file->findAttribute(u"angle")->value(), u"0.1");
  EXPECT_EQ(file->findAttribute(u"scale")->value(), u"0.1");
  EXPECT_EQ(file->readAttributeAsFloat(u"scale"), 0.1f);
  EXPECT_EQ(file->readAttributeAsDouble(u"angle"), 0.1);
  EXPECT_EQ(file->findAttribute(u"flag")->value(), u"1");

  // Missing attributes give the default; present but empty ones read as 0.
  EXPECT_EQ(file->readAttributeAsInt(u"missing", 7), 7);
  EXPECT_EQ(file->readAttributeAsInt(u"author", 7), 0);
  EXPECT_EQ(file->readAttributeAsHex(u"bordercolor", 0xFFFFFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(std::u16string(file->readAttributeAsString(u"missing", u"dflt")), u"dflt");
  EXPECT_TRUE(file->readAttributeAsBool(u"missing", true));

  XmlAttribute* c = file->findAttribute(u"color");
  // The decimal text stored above has ten digits, too many for the hexadecimal reader, so the
  // colour is rewritten as hex before it is read back.
  c->setHex(0xFFFFE488);
  EXPECT_EQ(c->value(), u"FFFFE488");
  EXPECT_EQ(file->readAttributeAsHex(u"color"), 0xFFFFE488u);
  EXPECT_TRUE(file->removeAttribute(u"type"));
  EXPECT_FALSE(file->removeAttribute(u"type"));
  EXPECT_EQ(file->getAttributeCount(), 7u);
  file->removeAllAttributes();
  EXPECT_EQ(file->getAttributeCount(), 0u);
}

// The readers follow _wtoi, _wtof and a hexadecimal colour read.
TEST(SlimXmlModel, TypedReadsFollowTheRuntimeRules) {
  XmlDocument doc;
  XmlNode* n = doc.addChild(u"v");
  // Each text goes through the integer, double, hex and boolean readers, which stop at the first
  // character they cannot use. 1.5e3x is 1 as an integer, 1500 as a double and 1 in hex. Integers
  // clamp to the int range, hex values beyond 32 bits give 0xFFFFFFFF, and a boolean is true for a
  // nonzero integer or the word true in lower or upper case.
  struct {
    const char16_t* text;
    int i;
    double d;
    DWORD hex;
    bool b;
  } cases[] = {
      {u"42", 42, 42, 0x42, true},
      {u"  \t-7px", -7, -7, 0, true},
      {u"+3", 3, 3, 0, true},
      {u"1.5e3x", 1, 1500, 0x1, true},
      {u"-.5", 0, -0.5, 0, false},
      {u"1,5", 1, 1, 0x1, true},
      {u"abc", 0, 0, 0xABC, false},
      {u"", 0, 0, 0, false},
      {u"2147483648", INT_MAX, 2147483648.0, 0xFFFFFFFF, true},
      {u"-2147483648", INT_MIN, -2147483648.0, 0, true},
      {u"-99999999999", INT_MIN, -99999999999.0, 0, true},
      {u"FFFFE488", 0, 0, 0xFFFFE488, false},
      {u"0x1A", 0, 26, 0x1A, false},
      {u"ffffffff", 0, 0, 0xFFFFFFFF, false},
      {u"123456789", 123456789, 123456789, 0xFFFFFFFF, true},
      {u"true", 0, 0, 0, true},
      {u"TRUE", 0, 0, 0, true},
      {u"on", 0, 0, 0, false},
      {u"\u0661", 0, 0, 0, false},  // Arabic-Indic one is no digit here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    ASSERT_TRUE(n->setString(c.text));
    EXPECT_EQ(n->getInt(), c.i);
    EXPECT_EQ(n->getDouble(), c.d);
    EXPECT_EQ(n->getHex(), c.hex);
    EXPECT_EQ(n->getBool(), c.b);
    XmlAttribute* a = n->setAttribute(u"a", c.text);
    EXPECT_EQ(a->getInt(), c.i);
    EXPECT_EQ(a->getDouble(), c.d);
    EXPECT_EQ(a->getHex(), c.hex);
  }
  // One more than INT64_MAX, so the reader has to clamp.
  n->setString(u"9223372036854775808");
  EXPECT_EQ(n->getInt64(), INT64_MAX);

  struct {
    double v;
    const char16_t* text;
  } doubles[] = {{0.1, u"0.1"}, {-2.5, u"-2.5"}, {1e300, u"1e+300"}, {3, u"3"}};
  for (const auto& c : doubles) {
    n->setDouble(c.v);
    EXPECT_EQ(n->text(), c.text);
    EXPECT_EQ(n->getDouble(), c.v);
  }
  n->setFloat(3.14159f);
  EXPECT_EQ(n->text(), u"3.14159");
  EXPECT_EQ(n->getFloat(), 3.14159f);
  n->setInt(-5);
  EXPECT_EQ(n->text(), u"-5");
  n->setInt64(INT64_MIN);
  EXPECT_EQ(n->getInt64(), INT64_MIN);
  // Leading zeros are kept so that the text has eight digits.
  n->setHex(0x00AB0001);
  EXPECT_EQ(n->text(), u"00AB0001");
}

// Building, saving, loading and destroying must not recurse per level.
TEST(SlimXmlModel, DeepNestingNeedsNoRecursion) {
  // The root gets this many elements nested below it; a function calling itself once per level
  // would risk exhausting the stack.
  const int kDepth = 200000;
  std::vector<BYTE> bytes;
  {
    // Lives in its own block so that the deep tree is destroyed before the bytes are loaded again.
    XmlDocument doc;
    XmlNode* n = doc.addChild(u"d");
    for (int i = 0; i < kDepth; ++i) n = n->addChild(u"d");
    n->setString(u"bottom");
    ASSERT_TRUE(doc.saveToMemory(bytes, slim::UTF_8_NO_MARK));
  }
  XmlDocument back;
  ASSERT_TRUE(back.loadFromMemory(bytes.data(), bytes.size()));
  int depth = 0;
  XmlNode* n = back.getRootElement();
  while (n->getFirstChild()) {
    n = n->getFirstChild();
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(n->text(), u"bottom");
  // Removing this one child frees all 200000 elements nested below the root.
  back.getRootElement()->removeChild(back.getRootElement()->getFirstChild());
  EXPECT_FALSE(back.getRootElement()->hasChild());
}
