// The suite's XML document model: a document, its elements and their attributes,
// all text in UTF-16. Reads UTF-8 or UTF-16 (either byte order, BOM optional);
// writes UTF-16LE with a BOM, tab indentation and CR LF line ends, or UTF-8.
//
// The tree only ever holds what XML 1.0 can write: setters refuse invalid names
// and text with characters XML cannot carry, so a built document always saves.
// Text and attribute values are stored decoded ("a<b" is written as "a&lt;b").
// Reading is strict: an unknown entity (there is no DTD expansion), a stray '&',
// duplicate attributes or a second root fail the load. Comments, processing
// instructions and the DOCTYPE are skipped and not kept. An element's text is
// the character data directly inside it; with child elements beside it, it is
// written before them.
// Failures are results (false or null); nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/wintypes.h"

namespace slim {

typedef WCHAR Char;

enum Encode {
  UTF_16,         // little-endian with BOM: the form the suite writes
  UTF_8,          // with BOM
  UTF_8_NO_MARK,  // without BOM
};

enum NodeType {
  DOCUMENT,
  ELEMENT,
};

class XmlNode;
class XmlDocument;
struct XmlReader;
struct XmlWriter;

// A text with typed reads: an attribute's value or an element's text.
// Typed reads follow the C runtime: getInt as _wtoi (leading blanks, sign,
// digits; no digits give 0; overflow clamps), getDouble as _wtof, getHex as a
// hexadecimal number with an optional 0x (overflow gives 0xFFFFFFFF), getBool
// true for "true" in any case or a number that is not 0.
class XmlValue {
 public:
  const WCHAR* getString() const { return value_.c_str(); }  // "" when none
  int getInt() const;
  int64_t getInt64() const;
  double getDouble() const;
  float getFloat() const;
  DWORD getHex() const;
  bool getBool() const;

 protected:
  XmlValue() = default;
  explicit XmlValue(std::u16string value) : value_(std::move(value)) {}
  ~XmlValue() = default;
  std::u16string value_;
};

class XmlAttribute : public XmlValue {
 public:
  XmlAttribute(const XmlAttribute&) = delete;
  XmlAttribute& operator=(const XmlAttribute&) = delete;

  const WCHAR* getName() const { return name_.c_str(); }
  const std::u16string& value() const { return value_; }

  // False (value unchanged) for text XML cannot hold; null sets empty text.
  bool setString(const WCHAR* value);
  void setInt(int value);
  void setInt64(int64_t value);
  void setDouble(double value);  // shortest text that reads back the same
  void setFloat(float value);
  void setHex(DWORD value);  // eight upper-case digits, "FFFFE488"

 private:
  friend class XmlNode;
  friend struct XmlReader;
  XmlAttribute(std::u16string name, std::u16string value)
      : XmlValue(std::move(value)), name_(std::move(name)) {}
  std::u16string name_;
};

// An element, or the document itself (which holds at most one element, the
// root). Children are elements in document order; an element's text is the
// character data directly inside it. Nodes belong to their parent: create them
// with addChild / insertChild, destroy them with removeChild.
class XmlNode : public XmlValue {
 public:
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  NodeType getType() const { return type_; }
  bool isDocument() const { return type_ == DOCUMENT; }
  const WCHAR* getName() const { return name_.c_str(); }  // empty for the document
  // False (name unchanged) for the document or a name XML cannot hold.
  bool setName(const WCHAR* name);
  XmlNode* getParent() const { return parent_; }

  // The element's text, read with getString / getInt / ... of XmlValue.
  const std::u16string& text() const { return value_; }
  // False (text unchanged) on the document or for text XML cannot hold.
  bool setString(const WCHAR* text);
  bool setInt(int value);
  bool setInt64(int64_t value);
  bool setDouble(double value);
  bool setFloat(float value);
  bool setHex(DWORD value);

  // Children, in document order.
  bool hasChild() const { return first_ != nullptr; }
  size_t getChildCount() const { return childCount_; }
  XmlNode* getFirstChild() const { return first_; }
  XmlNode* getLastChild() const { return last_; }
  XmlNode* getNextSibling() const { return next_; }
  XmlNode* getPrevSibling() const { return prev_; }
  XmlNode* getChild(size_t index) const;  // walks the list; null past the end
  // First child named exactly name; then the next sibling of the same name:
  //   for (XmlNode* e = n->findChild(u"Effect"); e; e = e->findNextSibling(u"Effect"))
  XmlNode* findChild(const WCHAR* name) const;
  XmlNode* findNextSibling(const WCHAR* name) const;
  // New last child; null for a name XML cannot hold, or when the document
  // already has its root. The text form also sets the child's text.
  XmlNode* addChild(const WCHAR* name);
  XmlNode* addChild(const WCHAR* name, const WCHAR* text);
  // New child before `before` (one of this node's children; null appends).
  XmlNode* insertChild(const WCHAR* name, XmlNode* before);
  // Destroys a child of this node with its subtree; false when not a child.
  bool removeChild(XmlNode* child);
  void removeAllChildren();

  // Attributes, in the order they were first set.
  size_t getAttributeCount() const { return attributes_.size(); }
  XmlAttribute* getAttribute(size_t index) const;  // null past the end
  XmlAttribute* findAttribute(const WCHAR* name) const;
  bool hasAttribute(const WCHAR* name) const { return findAttribute(name) != nullptr; }
  // Sets the value, adding the attribute at the end when missing. Null for the
  // document, an invalid name or text XML cannot hold (nothing changed then).
  XmlAttribute* setAttribute(const WCHAR* name, const WCHAR* value);
  XmlAttribute* setAttribute(const WCHAR* name, int value);
  XmlAttribute* setAttribute(const WCHAR* name, unsigned value);
  XmlAttribute* setAttribute(const WCHAR* name, int64_t value);
  XmlAttribute* setAttribute(const WCHAR* name, double value);
  XmlAttribute* setAttribute(const WCHAR* name, float value);
  bool removeAttribute(const WCHAR* name);
  void removeAllAttributes();
  // Typed reads of an attribute; def when it is missing (a present but empty
  // attribute reads as 0 / ""). The string stays valid until the attribute changes.
  const WCHAR* readAttributeAsString(const WCHAR* name, const WCHAR* def = u"") const;
  int readAttributeAsInt(const WCHAR* name, int def = 0) const;
  int64_t readAttributeAsInt64(const WCHAR* name, int64_t def = 0) const;
  double readAttributeAsDouble(const WCHAR* name, double def = 0) const;
  float readAttributeAsFloat(const WCHAR* name, float def = 0) const;
  DWORD readAttributeAsHex(const WCHAR* name, DWORD def = 0) const;
  bool readAttributeAsBool(const WCHAR* name, bool def = false) const;

 protected:
  explicit XmlNode(NodeType type) : type_(type) {}
  ~XmlNode();

 private:
  friend struct XmlReader;
  friend struct XmlWriter;
  XmlNode* newChild(std::u16string name, XmlNode* before);
  XmlAttribute* setAttributeText(const WCHAR* name, std::u16string value);

  NodeType type_;
  std::u16string name_;
  std::vector<std::unique_ptr<XmlAttribute>> attributes_;
  XmlNode* parent_ = nullptr;
  XmlNode* first_ = nullptr;
  XmlNode* last_ = nullptr;
  XmlNode* prev_ = nullptr;
  XmlNode* next_ = nullptr;
  size_t childCount_ = 0;
};

class XmlDocument : public XmlNode {
 public:
  XmlDocument() : XmlNode(DOCUMENT) {}
  ~XmlDocument() = default;

  // Replace the content with a parsed file or buffer. On any failure
  // (unreadable, malformed, not one root element) the document is left empty.
  bool loadFromFile(const WCHAR* path);
  bool loadFromMemory(const void* data, size_t size);
  bool loadFromString(const WCHAR* xml);  // UTF-16 text in memory

  // Writes through a temporary file in the same folder renamed over the
  // target, so a failed save leaves the old file as it was. False when there
  // is no root element or the file cannot be written.
  bool save(const WCHAR* path, Encode encode = UTF_16) const;
  bool saveToMemory(std::vector<BYTE>& out, Encode encode = UTF_16) const;

  XmlNode* getRootElement() const { return getFirstChild(); }
  void clear();
};

}  // namespace slim
