/*
 * Converts a layer to and from a "Layer" element, and holds two helpers for its callers: a check
 * on file names and the lookup of a layer's slot number. Writing copies the attribute block as it
 * is, with shadow, outline and record as child elements. Reading collects everything in local
 * values and stores it only once the element has passed, so a refused element leaves the layer
 * unchanged. Neither direction runs the name check, so code that opens a named picture has to do
 * that first.
 */
#include "kxuilib/project/layer_xml.h"

#include <cmath>

#include "kxuilib/model/layeredmanage.h"
#include "kxuilib/shapes/shapeinfo.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "platform/slimxml/slimxml.h"

namespace {

constexpr int kMaxLayerSide = 30000;

// Alpha goes in the top byte, so opaque red becomes 0xFFFF0000.
DWORD PackQuad(RGBQUAD c) {
  return DWORD(c.rgbReserved) << 24 | DWORD(c.rgbRed) << 16 | DWORD(c.rgbGreen) << 8 | c.rgbBlue;
}
// RGBQUAD starts with blue, so the lowest byte comes first. 0x80000000 unpacks to black with alpha
// 128.
RGBQUAD UnpackQuad(DWORD v) { return RGBQUAD{BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }

// The watermark kind is tested apart from the continuous run. A new kind outside that run has to
// be added here, or its elements will be refused on reading.
bool KnownKind(int k) {
  return (k >= LAYER_CANVAS && k <= LAYER_SWAP_GHOST) || k == LAYER_WATERMARK;
}

}  // namespace

bool IsPlainEntryName(const std::u16string& name) {
  // Refusing a leading dot rules out "." and "..", and the character list below has no slash,
  // backslash or colon, so a name cannot point to another folder. "../Image1.webp" fails at its
  // first character, while "a..b" passes.
  if (name.empty() || name.size() > 64 || name[0] == u'.') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    // A leading "~" marks a derived entry ("~preview.webp" of page documents).
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                    c == u'_' || c == u'-' || (c == u'~' && i == 0);
    if (!ok) return false;
  }
  return true;
}

slim::XmlNode* WriteLayerElement(slim::XmlNode* parent, const CLayerInfo& l, int index, const std::u16string& picture,
                                 const std::u16string& backup) {
  slim::XmlNode* n = parent->addChild(u"Layer");
  const CLayerAttributes& a = l.Attr();
  n->setAttribute(u"Index", index);
  n->setAttribute(u"Kind", a.nType);
  n->setAttribute(u"Name", a.strName.c_str());
  n->setAttribute(u"Locked", a.bLocked);
  n->setAttribute(u"Visible", a.bVisible);
  n->setAttribute(u"Selectable", a.bSelectable);
  n->setAttribute(u"KeepRatio", a.bKeepRatio);
  n->setAttribute(u"Group", a.nGroup);
  n->setAttribute(u"Alpha", int(a.nAlpha));
  n->setAttribute(u"Angle", a.fAngle);
  n->setAttribute(u"X", a.ptReal.x);
  n->setAttribute(u"Y", a.ptReal.y);
  n->setAttribute(u"Width", a.nWidth);
  n->setAttribute(u"Height", a.nHeight);
  slim::XmlNode* s = n->addChild(u"Shadow");
  s->setAttribute(u"On", a.shadow.bOn);
  s->setAttribute(u"Angle", a.shadow.nAngle);
  s->setAttribute(u"Distance", a.shadow.nDistance);
  s->setAttribute(u"X", a.shadow.nX);
  s->setAttribute(u"Y", a.shadow.nY);
  // Written as unsigned because an alpha of 128 or more sets the top bit, which would make a
  // signed value negative.
  s->setAttribute(u"Color", unsigned(PackQuad(a.shadow.color)));
  slim::XmlNode* o = n->addChild(u"Outline");
  o->setAttribute(u"On", a.outline.bOn);
  o->setAttribute(u"Index", a.outline.nIndex);
  o->setAttribute(u"Style", a.outline.nStyle);
  o->setAttribute(u"Color", unsigned(PackQuad(a.outline.color)));
  o->setAttribute(u"Round", a.outline.nRound);
  o->setAttribute(u"Thick", a.outline.nThick);
  if (const CWordArtInfo* w = GetLayerWordArt(&l)) w->SaveToXml(n->addChild(u"WordArt"));
  if (const CShapeInfo* sh = GetLayerShape(&l)) sh->SaveToXml(n->addChild(u"Shape"));
  // An empty name leaves the attribute out instead of writing it empty.
  if (!picture.empty()) n->setAttribute(u"Picture", picture.c_str());
  if (!backup.empty()) n->setAttribute(u"Backup", backup.c_str());
  return n;
}

int SlotIndexOf(const CLayeredManage& list, int index) {
  const CLayerInfo* l = list.GetLayer(index);
  if (!l || l->GetType() != LAYER_SLOT) return -1;
  int slot = 0;
  // Each comparison adds 0 or 1. For canvas, slot, shape, slot, the layer at index 3 gives 1.
  for (int i = 0; i < index; ++i) slot += list.GetLayer(i)->GetType() == LAYER_SLOT;
  return slot;
}

bool ReadLayerElement(const slim::XmlNode* n, CLayerInfo& l) {
  if (!n || std::u16string(n->getName()) != u"Layer") return false;
  CLayerAttributes a;
  a.nType = n->readAttributeAsInt(u"Kind", -1);
  if (!KnownKind(a.nType)) return false;
  a.strName = n->readAttributeAsString(u"Name", u"");
  a.bLocked = n->readAttributeAsInt(u"Locked", 0) != 0;
  // Visible and Selectable default to 1, unlike the other flags, so an element without them still
  // gives a layer that shows and can be picked.
  a.bVisible = n->readAttributeAsInt(u"Visible", 1) != 0;
  a.bSelectable = n->readAttributeAsInt(u"Selectable", 1) != 0;
  a.bKeepRatio = n->readAttributeAsInt(u"KeepRatio", 0) != 0;
  a.nGroup = n->readAttributeAsInt(u"Group", -1);
  // Clamped before the cast, since 256 would otherwise wrap to 0 and turn an opaque layer clear.
  a.nAlpha = BYTE(std::clamp(n->readAttributeAsInt(u"Alpha", 255), 0, 255));
  a.fAngle = n->readAttributeAsFloat(u"Angle", 0);
  a.ptReal = CKXPointF(n->readAttributeAsFloat(u"X", 0), n->readAttributeAsFloat(u"Y", 0));
  a.nWidth = n->readAttributeAsInt(u"Width", 0);
  a.nHeight = n->readAttributeAsInt(u"Height", 0);
  // Both limits are checked before anything is stored. A missing size reads as 0 and is refused,
  // 30000 is accepted and 30001 is not.
  if (a.nWidth <= 0 || a.nHeight <= 0 || a.nWidth > kMaxLayerSide || a.nHeight > kMaxLayerSide) return false;
  // NaN and infinity are refused here so that they do not spread into later placement arithmetic.
  if (!std::isfinite(a.fAngle) || !std::isfinite(a.ptReal.x) || !std::isfinite(a.ptReal.y)) return false;
  if (const slim::XmlNode* s = n->findChild(u"Shadow")) {
    a.shadow.bOn = s->readAttributeAsInt(u"On", 0);
    a.shadow.nAngle = s->readAttributeAsInt(u"Angle", 0);
    a.shadow.nDistance = s->readAttributeAsInt(u"Distance", 5);
    a.shadow.nX = s->readAttributeAsInt(u"X", 0);
    a.shadow.nY = s->readAttributeAsInt(u"Y", 5);
    // Read as 64 bits because a colour such as 0xFF000000 is 4278190080, beyond the range of a
    // signed 32-bit int.
    a.shadow.color = UnpackQuad(DWORD(s->readAttributeAsInt64(u"Color", 0x80000000)));
  }
  if (const slim::XmlNode* o = n->findChild(u"Outline")) {
    a.outline.bOn = o->readAttributeAsInt(u"On", 0);
    a.outline.nIndex = o->readAttributeAsInt(u"Index", 0);
    a.outline.nStyle = o->readAttributeAsInt(u"Style", 0);
    a.outline.color = UnpackQuad(DWORD(o->readAttributeAsInt64(u"Color", 0xFF000000)));
    a.outline.nRound = o->readAttributeAsInt(u"Round", 0);
    a.outline.nThick = o->readAttributeAsInt(u"Thick", 0);
  }
  std::unique_ptr<CLayerRecord> rec;
  // Word art wins if both children are present. A record that fails to load refuses the whole
  // element; it is not read as a plain layer.
  if (const slim::XmlNode* w = n->findChild(u"WordArt")) {
    CWordArtInfo info;
    if (!info.LoadFromXml(w)) return false;
    rec = std::make_unique<CWordArtRecord>(info);
  } else if (const slim::XmlNode* sh = n->findChild(u"Shape")) {
    CShapeInfo info;
    if (!info.LoadFromXml(sh)) return false;
    rec = std::make_unique<CShapeRecord>(info);
  }
  // From here on nothing can be refused. With neither child present rec is null, and SetRecord is
  // still called with it so that a reused layer is not left out of step with its new attributes.
  l.Attr() = a;
  l.SetRecord(std::move(rec));
  return true;
}
