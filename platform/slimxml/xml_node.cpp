/*
 * Implements the document tree: nodes own their children through a doubly linked list and their
 * attributes through an ordered array, and leave number conversion to the parsers and formatters.
 * Names and caller-supplied text are checked before they are stored, so a refused call returns
 * false or null and changes nothing. Child insertion ends in newChild and attribute writing in
 * setAttributeText. A node of type DOCUMENT takes one root element and no name, text or
 * attributes. Pointers to a removed node or attribute are dead once the call returns.
 */
#include "platform/slimxml/slimxml.h"
#include "platform/slimxml/xml_value.h"
#include "platform/win/text.h"

namespace slim {

using namespace detail;

namespace {

// Compares without measuring b first. A shorter b differs at its terminator, and the last test
// rejects a longer b, so Effec and Effect differ in both directions.
bool SameName(const std::u16string& a, const WCHAR* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;  // also stops at b's terminator
  }
  return b[i] == 0;
}

// Copies text when XML can hold it; false leaves the target as it was.
bool AssignText(std::u16string& target, const WCHAR* text) {
  if (!text) {
    target.clear();
    return true;
  }
  size_t n = qv::WStrLen(text);
  if (!IsXmlText(text, n)) return false;
  target.assign(text, n);
  return true;
}

// Looks the attribute up once and calls the given reader on it. The default stands in for a
// missing attribute or a null name, not for one whose text is empty or unreadable.
template <typename T>
T ReadAttribute(const XmlNode& n, const WCHAR* name, T def, T (XmlValue::*get)() const) {
  const XmlAttribute* a = n.findAttribute(name);
  return a ? (a->*get)() : def;
}

}  // namespace

// ---- XmlValue, XmlAttribute

int XmlValue::getInt() const { return ParseInt(value_); }
int64_t XmlValue::getInt64() const { return ParseInt64(value_); }
double XmlValue::getDouble() const { return ParseDouble(value_); }
float XmlValue::getFloat() const { return static_cast<float>(ParseDouble(value_)); }
DWORD XmlValue::getHex() const { return ParseHex(value_); }
bool XmlValue::getBool() const { return ParseBool(value_); }

bool XmlAttribute::setString(const WCHAR* value) { return AssignText(value_, value); }
void XmlAttribute::setInt(int value) { value_ = FormatInt64(value); }
void XmlAttribute::setInt64(int64_t value) { value_ = FormatInt64(value); }
void XmlAttribute::setDouble(double value) { value_ = FormatDouble(value); }
void XmlAttribute::setFloat(float value) { value_ = FormatFloat(value); }
void XmlAttribute::setHex(DWORD value) { value_ = FormatHex(value); }

// ---- XmlNode: name and text

XmlNode::~XmlNode() { removeAllChildren(); }

bool XmlNode::setName(const WCHAR* name) {
  if (type_ == DOCUMENT || !name) return false;
  size_t n = qv::WStrLen(name);
  if (!IsXmlName(name, n)) return false;
  name_.assign(name, n);
  return true;
}

bool XmlNode::setString(const WCHAR* text) {
  if (type_ == DOCUMENT) return false;
  return AssignText(value_, text);
}

bool XmlNode::setInt(int value) { return setInt64(value); }
bool XmlNode::setInt64(int64_t value) { return setString(FormatInt64(value).c_str()); }
bool XmlNode::setDouble(double value) { return setString(FormatDouble(value).c_str()); }
bool XmlNode::setFloat(float value) { return setString(FormatFloat(value).c_str()); }
bool XmlNode::setHex(DWORD value) { return setString(FormatHex(value).c_str()); }

// ---- children

XmlNode* XmlNode::getChild(size_t index) const {
  // Walks the list from the front, so a loop over indexes costs quadratic time; following the
  // sibling links avoids that.
  XmlNode* c = first_;
  while (c && index--) c = c->next_;
  return c;
}

XmlNode* XmlNode::findChild(const WCHAR* name) const {
  if (!name) return nullptr;
  for (XmlNode* c = first_; c; c = c->next_) {
    if (SameName(c->name_, name)) return c;
  }
  return nullptr;
}

XmlNode* XmlNode::findNextSibling(const WCHAR* name) const {
  if (!name) return nullptr;
  for (XmlNode* c = next_; c; c = c->next_) {
    if (SameName(c->name_, name)) return c;
  }
  return nullptr;
}

// Links a new element in front of before, or at the end when before is null. It makes no checks:
// the caller must supply a valid name, a before that is a child of this node, and no second root
// for a document. The parent owns the result.
XmlNode* XmlNode::newChild(std::u16string name, XmlNode* before) {
  XmlNode* n = new XmlNode(ELEMENT);
  n->name_ = std::move(name);
  n->parent_ = this;
  if (before) {
    n->next_ = before;
    n->prev_ = before->prev_;
    if (before->prev_)
      before->prev_->next_ = n;
    else
      first_ = n;
    before->prev_ = n;
  } else {
    n->prev_ = last_;
    if (last_)
      last_->next_ = n;
    else
      first_ = n;
    last_ = n;
  }
  ++childCount_;
  return n;
}

XmlNode* XmlNode::insertChild(const WCHAR* name, XmlNode* before) {
  if (!name || (before && before->parent_ != this)) return nullptr;
  // A document has a single root element.
  if (type_ == DOCUMENT && first_) return nullptr;
  size_t n = qv::WStrLen(name);
  if (!IsXmlName(name, n)) return nullptr;
  return newChild(std::u16string(name, n), before);
}

XmlNode* XmlNode::addChild(const WCHAR* name) { return insertChild(name, nullptr); }

XmlNode* XmlNode::addChild(const WCHAR* name, const WCHAR* text) {
  std::u16string value;
  // The text is checked first, because a child created before a refusal would stay in the tree.
  if (!AssignText(value, text)) return nullptr;
  XmlNode* n = insertChild(name, nullptr);
  if (n) n->value_ = std::move(value);
  return n;
}

// Unlinks the child, moving first_ or last_ when it stood at an end, then deletes it with its
// subtree. The parent test keeps out grandchildren and nodes of other trees.
bool XmlNode::removeChild(XmlNode* child) {
  if (!child || child->parent_ != this) return false;
  if (child->prev_)
    child->prev_->next_ = child->next_;
  else
    first_ = child->next_;
  if (child->next_)
    child->next_->prev_ = child->prev_;
  else
    last_ = child->prev_;
  --childCount_;
  delete child;
  return true;
}

void XmlNode::removeAllChildren() {
  // Leaves first, without recursion: documents may nest very deeply.
  XmlNode* n = first_;
  while (n) {
    // Descends to a leaf. If this node holds A, and A holds B and C, the order of deletion is B,
    // C, A. Each node has no children left when it is deleted, so the destructor's own call to
    // this method finds nothing to do.
    if (n->first_) {
      n = n->first_;
      continue;
    }
    // Both links are read now, as n is gone after the delete.
    XmlNode* next = n->next_;
    XmlNode* parent = n->parent_;
    delete n;
    if (next) {
      n = next;
    } else if (parent == this) {
      break;
    } else {
      // The last child has gone, so the parent is emptied and now looks like a leaf, which the
      // next pass deletes.
      parent->first_ = parent->last_ = nullptr;
      parent->childCount_ = 0;
      n = parent;
    }
  }
  first_ = last_ = nullptr;
  childCount_ = 0;
}

// ---- attributes

XmlAttribute* XmlNode::getAttribute(size_t index) const {
  return index < attributes_.size() ? attributes_[index].get() : nullptr;
}

XmlAttribute* XmlNode::findAttribute(const WCHAR* name) const {
  if (!name) return nullptr;
  for (const auto& a : attributes_) {
    if (SameName(a->name_, name)) return a.get();
  }
  return nullptr;
}

// Expects a value that is already checked. An existing attribute keeps its place and its object,
// and its name needs no second check; a new one goes at the end. Each attribute is allocated on
// its own, so growth of the array does not move it.
XmlAttribute* XmlNode::setAttributeText(const WCHAR* name, std::u16string value) {
  if (type_ == DOCUMENT || !name) return nullptr;
  if (XmlAttribute* a = findAttribute(name)) {
    a->value_ = std::move(value);
    return a;
  }
  size_t n = qv::WStrLen(name);
  if (!IsXmlName(name, n)) return nullptr;
  attributes_.emplace_back(new XmlAttribute(std::u16string(name, n), std::move(value)));
  return attributes_.back().get();
}

XmlAttribute* XmlNode::setAttribute(const WCHAR* name, const WCHAR* value) {
  std::u16string v;
  if (!AssignText(v, value)) return nullptr;
  return setAttributeText(name, std::move(v));
}

XmlAttribute* XmlNode::setAttribute(const WCHAR* name, int value) {
  return setAttributeText(name, FormatInt64(value));
}
XmlAttribute* XmlNode::setAttribute(const WCHAR* name, unsigned value) {
  return setAttributeText(name, FormatInt64(value));
}
XmlAttribute* XmlNode::setAttribute(const WCHAR* name, int64_t value) {
  return setAttributeText(name, FormatInt64(value));
}
XmlAttribute* XmlNode::setAttribute(const WCHAR* name, double value) {
  return setAttributeText(name, FormatDouble(value));
}
XmlAttribute* XmlNode::setAttribute(const WCHAR* name, float value) {
  return setAttributeText(name, FormatFloat(value));
}

bool XmlNode::removeAttribute(const WCHAR* name) {
  if (!name) return false;
  for (auto it = attributes_.begin(); it != attributes_.end(); ++it) {
    if (SameName((*it)->name_, name)) {
      attributes_.erase(it);
      return true;
    }
  }
  return false;
}

void XmlNode::removeAllAttributes() { attributes_.clear(); }

// Hands back def itself when the attribute is missing, so def must outlive the use of the result.
const WCHAR* XmlNode::readAttributeAsString(const WCHAR* name, const WCHAR* def) const {
  const XmlAttribute* a = findAttribute(name);
  return a ? a->getString() : def;
}

int XmlNode::readAttributeAsInt(const WCHAR* name, int def) const {
  return ReadAttribute(*this, name, def, &XmlValue::getInt);
}

int64_t XmlNode::readAttributeAsInt64(const WCHAR* name, int64_t def) const {
  return ReadAttribute(*this, name, def, &XmlValue::getInt64);
}

double XmlNode::readAttributeAsDouble(const WCHAR* name, double def) const {
  return ReadAttribute(*this, name, def, &XmlValue::getDouble);
}

float XmlNode::readAttributeAsFloat(const WCHAR* name, float def) const {
  return ReadAttribute(*this, name, def, &XmlValue::getFloat);
}

DWORD XmlNode::readAttributeAsHex(const WCHAR* name, DWORD def) const {
  return ReadAttribute(*this, name, def, &XmlValue::getHex);
}

bool XmlNode::readAttributeAsBool(const WCHAR* name, bool def) const {
  return ReadAttribute(*this, name, def, &XmlValue::getBool);
}

}  // namespace slim
