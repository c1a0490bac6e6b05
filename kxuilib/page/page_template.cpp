/*
 * Reads a slot XML into three lists that grow slot by slot, and derives a template's path from a
 * picture's. Both loaders empty the record, parse the text and end in the same routine, which
 * empties the record again on failure, so a partial read never reaches the caller. A slot with a
 * missing or surplus part does not fail the read; it only turns bPaired off, and the caller
 * decides what to do. Within a slot the box has to be read before a polygon or path, because
 * placing those outlines uses the latest box.
 */
#include "kxuilib/page/page_template.h"

#include <string>

#include "foundation/pathfunc.h"
#include "platform/slimxml/slimxml.h"

namespace {

// Only these two spellings count, so "True" or "1" reads as false. The root's switches use "on"
// instead.
bool IsTrueText(const WCHAR* s) {
  return std::u16string(s) == u"true" || std::u16string(s) == u"TRUE";
}

void ReadSlot(const slim::XmlNode* node, ST_PageSlot& s) {
  s.angle = node->readAttributeAsDouble(u"a", 0);
  s.width = node->readAttributeAsInt(u"width", 0);
  s.height = node->readAttributeAsInt(u"height", 0);
  s.flipV = IsTrueText(node->readAttributeAsString(u"flipv", u""));
  s.flipH = IsTrueText(node->readAttributeAsString(u"fliph", u""));
  s.border = node->readAttributeAsInt(u"border", 0);
  s.borderColor = node->readAttributeAsHex(u"bordercolor", 0xFFFFFFFF);
  s.fillColor = node->readAttributeAsHex(u"fill", 0xFFFFE488);
}

KXRectF ReadRect(const slim::XmlNode* node) {
  return KXRectF{node->readAttributeAsFloat(u"x", 0), node->readAttributeAsFloat(u"y", 0),
                 node->readAttributeAsFloat(u"width", 0), node->readAttributeAsFloat(u"height", 0)};
}

void Apply(CKXGraphicsPath& path, const CKXMatrix& m) { path.Transform(&m); }

// Flips, and for "path" outlines the scaling to the slot's size, the
// rotation and the centring in the box; each step is one matrix.
void PlaceOutline(CKXGraphicsPath& path, const ST_PageSlot& s, const ST_PageBox& b, bool isPath) {
  // The size is measured once, before the flips. Mirroring does not change it, so the scaling
  // further down can still divide by these values.
  KXRectF bounds;
  path.GetBounds(bounds);
  const float wb = bounds.Width, hb = bounds.Height;
  CKXMatrix m;
  // Mirroring sends an outline spanning 0 to 40 to -40 to 0, and the shift by its height brings it
  // back to 0 to 40. This relies on bounds that start at 0.
  if (s.flipV) {
    m.Scale(1, -1);
    Apply(path, m);
    m.Reset();
    m.Translate(0, hb);
    Apply(path, m);
  }
  if (s.flipH) {
    m.Reset();
    m.Scale(-1, 1);
    Apply(path, m);
    m.Reset();
    m.Translate(wb, 0);
    Apply(path, m);
  }
  // A polygon's points are already in box coordinates, so it is done after the flips.
  if (!isPath) return;
  // A path with no width or height, such as a straight line, is left unscaled to avoid dividing by
  // zero. Otherwise a 10 x 10 path in an 80 x 40 slot is scaled by 8 and 4.
  if (wb != 0 && hb != 0) {
    m.Reset();
    m.Scale(static_cast<float>(s.width) / wb, static_cast<float>(s.height) / hb);
    Apply(path, m);
  }
  m.Reset();
  m.RotateAt(static_cast<float>(s.angle), KXPointF{-s.width / 2.0f, -s.height / 2.0f},
             CKXMatrix::MatrixOrderAppend);
  Apply(path, m);
  m.Reset();
  // Half the spare room goes on each side: an 80 x 40 slot in a 100 x 100 box moves by (10, 30).
  m.Translate((b.width - s.width) / 2.0f, (b.height - s.height) / 2.0f);
  Apply(path, m);
}

bool ReadTemplate(ST_PageTemplate& tpl, const slim::XmlDocument& doc) {
  const slim::XmlNode* root = doc.getRootElement();
  if (!root || std::u16string(root->getName()) != u"Slots") return false;
  tpl.bTransparent = std::u16string(root->readAttributeAsString(u"Transparent", u"")) == u"on";
  tpl.bMove = std::u16string(root->readAttributeAsString(u"Move", u"")) == u"on";

  for (const slim::XmlNode* n = root->findChild(u"Slot"); n; n = n->findNextSibling(u"Slot")) {
    ST_PageSlot slot;
    ReadSlot(n, slot);
    // Pushed before the slot's box, so there are never more boxes than slots and the index
    // boxes.size() - 1 used below stays inside slots.
    tpl.slots.push_back(slot);
    size_t boxesBefore = tpl.boxes.size(), outlinesBefore = tpl.outlines.size();

    if (const slim::XmlNode* e = n->findChild(u"box")) {
      tpl.boxes.push_back(ST_PageBox{float(e->readAttributeAsInt(u"x", 0)), float(e->readAttributeAsInt(u"y", 0)),
                                     float(e->readAttributeAsInt(u"width", 0)),
                                     float(e->readAttributeAsInt(u"height", 0))});
    }
    if (const slim::XmlNode* e = n->findChild(u"rect")) {
      KXRectF r = ReadRect(e);
      // A shape without width or height adds no outline, which leaves the slot unpaired unless
      // another element supplies one.
      if (r.Width != 0 && r.Height != 0) {
        CKXGraphicsPath p;
        p.MoveTo(r.X, r.Y);
        p.LineTo(r.X + r.Width, r.Y);
        p.LineTo(r.X + r.Width, r.Y + r.Height);
        p.LineTo(r.X, r.Y + r.Height);
        p.CloseFigure();
        tpl.outlines.push_back(p);
      }
    }
    if (const slim::XmlNode* e = n->findChild(u"ellipse")) {
      KXRectF r = ReadRect(e);
      if (r.Width != 0 && r.Height != 0) {
        CKXGraphicsPath p;
        p.AddEllipse(r.X, r.Y, r.Width, r.Height);
        tpl.outlines.push_back(p);
      }
    }
    if (const slim::XmlNode* e = n->findChild(u"roundedrect")) {
      KXRectF r = ReadRect(e);
      if (r.Width != 0 && r.Height != 0) {
        CKXGraphicsPath p;
        p.AddRoundedRect(r.X, r.Y, r.Width, r.Height, e->readAttributeAsFloat(u"r", 0));
        tpl.outlines.push_back(p);
      }
    }
    // Polygon comes first, then path. Both are looked up, so a slot with both gets two outlines
    // and counts as unpaired.
    for (int kind = 0; kind < 2; ++kind) {
      const bool isPath = kind == 1;
      const slim::XmlNode* e = n->findChild(isPath ? u"path" : u"polygon");
      if (!e) continue;
      CKXGraphicsPath p;
      if (isPath)
        p.AddSvgPath(e->readAttributeAsString(u"d", u""));
      else
        p.AddSvgPoints(e->readAttributeAsString(u"points", u""));
      // Placed by the latest box, which is this slot's in a well-formed template.
      if (!tpl.boxes.empty()) PlaceOutline(p, tpl.slots[tpl.boxes.size() - 1], tpl.boxes.back(), isPath);
      tpl.outlines.push_back(p);
    }
    // Exactly one box and one outline must have been added by this slot. Nothing in the loop sets
    // the flag back, so one bad slot marks the whole template.
    if (tpl.boxes.size() != boxesBefore + 1 || tpl.outlines.size() != outlinesBefore + 1) tpl.bPaired = false;
  }
  return true;
}

bool LoadFrom(ST_PageTemplate& tpl, const slim::XmlDocument& doc, bool loaded) {
  if (!loaded || !ReadTemplate(tpl, doc)) {
    tpl.Clear();
    return false;
  }
  return true;
}

}  // namespace

void ST_PageTemplate::Clear() {
  bMove = bTransparent = false;
  slots.clear();
  boxes.clear();
  outlines.clear();
  bPaired = true;
}

bool LoadPageTemplate(ST_PageTemplate& tpl, const WCHAR* path) {
  tpl.Clear();
  slim::XmlDocument doc;
  // A null path stops the expression before the load and ends as an ordinary failure.
  return LoadFrom(tpl, doc, path && doc.loadFromFile(path));
}

bool LoadPageTemplateFromString(ST_PageTemplate& tpl, const WCHAR* xml) {
  tpl.Clear();
  slim::XmlDocument doc;
  return LoadFrom(tpl, doc, xml && doc.loadFromString(xml));
}

std::u16string GetPageTemplatePath(const WCHAR* picturePath) {
  WCHAR folder[kMaxPathChars] = {0}, title[kMaxPathChars] = {0};
  GetFileFolder(picturePath, folder);
  GetFileTitleNoExt(picturePath, title);
  std::u16string path = folder;
  // The name is compared by address: it equals picturePath only when nothing precedes it. For
  // "/bg.png" the folder text is empty but the addresses differ, so the slash is still added.
  const WCHAR* name = GetFileNamePtr(picturePath);
  // A bare file name has its template in the working folder; "/bg.png" in "/".
  if (!path.empty() || (name && name != picturePath)) path += u'/';
  return path + title + u".xml";
}
