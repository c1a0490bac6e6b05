/*
 * Reads and writes a frame's description as a "Frame" root whose "file" element carries name, type
 * and author as attributes, and picks the starting layout from the type bits.
 */
#include "tools/effects/frames/frame_info.h"

#include "kximage/graphicscombine.h"
#include "platform/slimxml/slimxml.h"

namespace {
int ToInt(const WCHAR* s) {
  // _wtoi: optional sign, digits, anything after ignored.
  if (!s) return 0;
  while (*s == u' ' || *s == u'\t') ++s;
  bool neg = false;
  if (*s == u'-' || *s == u'+') neg = *s++ == u'-';
  long long v = 0;
  // The loop ends once v reaches the int limit, so a long row of digits cannot overflow the long
  // long.
  for (; *s >= u'0' && *s <= u'9' && v < 0x7fffffffLL; ++s) v = v * 10 + (*s - u'0');
  return int(neg ? -v : v);
}
}  // namespace

bool ST_FrameInfo::Load(const WCHAR* path) {
  slim::XmlDocument doc;
  if (!path || !doc.loadFromFile(path)) return false;
  slim::XmlNode* root = doc.getRootElement();
  if (!root || std::u16string(root->getName()) != u"Frame") return true;
  name.Empty();
  // A "Frame" file that gives no type therefore allows the Zoom layout only.
  type = FRAME_BIT_ZOOM;
  // The last "file" element wins attribute by attribute.
  for (slim::XmlNode* f = root->findChild(u"file"); f; f = f->findNextSibling(u"file")) {
    if (slim::XmlAttribute* a = f->findAttribute(u"name")) name = a->getString();
    if (slim::XmlAttribute* a = f->findAttribute(u"type")) type = ToInt(a->getString());
    if (slim::XmlAttribute* a = f->findAttribute(u"author")) author = a->getString();
  }
  return true;
}

bool ST_FrameInfo::Save(const WCHAR* path) const {
  slim::XmlDocument doc;
  slim::XmlNode* root = doc.addChild(u"Frame");
  slim::XmlNode* f = root ? root->addChild(u"file") : nullptr;
  if (!f) return false;
  f->setAttribute(u"name", name.c_str());
  f->setAttribute(u"type", type);
  f->setAttribute(u"author", author.c_str());
  return path && doc.save(path, slim::UTF_16);
}

int ST_FrameInfo::StartKind(int bits) {
  // The bits are tested from the highest down: 7 gives Surround, 3 gives Four corners, 1 and 0
  // both give Zoom.
  if (bits & FRAME_BIT_SURROUND) return FrameTypeSurround;
  if (bits & FRAME_BIT_CORNERS) return FrameTypeFourCorner;
  return FrameTypeZoom;
}
