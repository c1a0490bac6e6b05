// Page templates and scenes on the canvas: the slot file written from the
// shape and slot layers, slot layers made from it, and the layer elements
// of page documents.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cmath>

#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/page/page_parser.h"
#include "kxuilib/project/layer_xml.h"
#include "kxuilib/project/zip_memory.h"
#include "kxuilib/shapes/shapeinfo.h"
#include "platform/slimxml/slimxml.h"

namespace {

// SVG path data of a painter path ("M", "L", "C", "Z").
std::u16string ToSvgPath(const QPainterPath& p) {
  QString d;
  // Seven significant digits: 1234.5678 is written as 1234.568.
  auto num = [](qreal v) { return QString::number(v, 'g', 7); };
  QPointF start;
  for (int i = 0; i < p.elementCount(); ++i) {
    const QPainterPath::Element e = p.elementAt(i);
    if (e.isMoveTo()) {
      // QPainterPath has no close element, so each subpath is closed when the next one starts and
      // the last one after the loop. Open subpaths become closed ones too.
      if (i) d += QLatin1String("Z ");
      start = QPointF(e.x, e.y);
      d += QString("M%1 %2 ").arg(num(e.x), num(e.y));
    } else if (e.isLineTo()) {
      d += QString("L%1 %2 ").arg(num(e.x), num(e.y));
    } else if (e.isCurveTo() && i + 2 < p.elementCount()) {
      // Qt stores a cubic curve as three elements: the first control point, the second one and the
      // end point. All three are read here and the index then skips the two extra ones.
      const QPainterPath::Element c2 = p.elementAt(i + 1), to = p.elementAt(i + 2);
      d += QString("C%1 %2 %3 %4 %5 %6 ").arg(num(e.x), num(e.y), num(c2.x), num(c2.y), num(to.x), num(to.y));
      i += 2;
    }
  }
  if (!p.isEmpty()) d += QLatin1String("Z");
  return d.toStdU16String();
}

DWORD ToArgb(COLORREF c, int alpha) {
  // COLORREF keeps red in the lowest byte while ARGB keeps blue there, so the channels are placed
  // one by one. Pure red, 0x000000FF, with alpha 255 becomes 0xFFFF0000; an alpha of 300 is cut to
  // 255.
  return DWORD(std::clamp(alpha, 0, 255)) << 24 | DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c);
}

// The outline is written relative to the slot's own corner, starting at 0,0; the position on the
// page stands in the box element alone, and the angle in the attribute a.
void WriteSlot(slim::XmlNode* root, const CLayerInfo& l) {
  const CLayerAttributes& a = l.Attr();
  const float w = float(a.nWidth), h = float(a.nHeight);
  slim::XmlNode* s = root->addChild(u"Slot");
  s->setAttribute(u"a", CQVCanvas::RadianToAngle(a.fAngle));
  slim::XmlNode* box = s->addChild(u"box");
  box->setAttribute(u"x", int(std::lround(a.ptReal.x)));
  box->setAttribute(u"y", int(std::lround(a.ptReal.y)));
  box->setAttribute(u"width", a.nWidth);
  box->setAttribute(u"height", a.nHeight);
  const CShapeInfo* shape = GetLayerShape(&l);
  CKXGraphicsPath path;
  const ST_ShapeDef* def = nullptr;
  // A layer without a shape, or with a library index out of range, keeps def null: it gets no
  // border or fill attributes and ends as a plain rectangle.
  if (shape && shape->m_nLibrary >= 0 && shape->m_nLibrary < SHAPE_LIB_COUNT) {
    def = gpSP[shape->m_nLibrary].GetShape(shape->m_nIndex);
    s->setAttribute(u"border", shape->m_nBorderWidth);
    // The border is written fully opaque; the shape's alpha goes to the fill alone.
    s->setAttribute(u"bordercolor", u"")->setHex(ToArgb(shape->m_crFirst, 255));
    s->setAttribute(u"fill", u"")->setHex(ToArgb(shape->m_crSecond, shape->m_nAlpha));
  }
  if (def && def->kind == u"ellipse") {
    slim::XmlNode* e = s->addChild(u"ellipse");
    e->setAttribute(u"x", 0);
    e->setAttribute(u"y", 0);
    e->setAttribute(u"width", a.nWidth);
    e->setAttribute(u"height", a.nHeight);
  } else if (def && def->kind != u"roundrect" && def->kind != u"line" &&
             gpSP[shape->m_nLibrary].BuildPath(shape->m_nIndex, 0, 0, w, h, *shape, path)) {
    // A "path" outline is scaled to the slot size and centred in the box.
    KXRectF b;
    path.GetBounds(b);
    s->setAttribute(u"width", int(std::lround(b.Width)));
    s->setAttribute(u"height", int(std::lround(b.Height)));
    s->addChild(u"path")->setAttribute(u"d", ToSvgPath(path.GetQPath()).c_str());
  } else {
    // This branch also takes lines, layers without a known shape and outlines that BuildPath could
    // not make; they become plain rectangles.
    const bool round = def && def->kind == u"roundrect" && def->round > 0 && shape->m_nRound > 0;
    slim::XmlNode* r = s->addChild(round ? u"roundedrect" : u"rect");
    r->setAttribute(u"x", 0);
    r->setAttribute(u"y", 0);
    r->setAttribute(u"width", a.nWidth);
    r->setAttribute(u"height", a.nHeight);
    // m_nRound is a percentage of half the shorter side: a 200 by 100 slot with 40 gets a radius
    // of 50 * 0.4 = 20.
    if (round) r->setAttribute(u"r", std::min(w, h) / 2 * std::clamp(shape->m_nRound, 0, 100) / 100.f);
  }
}

// A slot's placeholder: its fill colour inside its outline, on transparent.
bool SlotPicture(const ST_PageBox& box, const ST_PageSlot& item, const CKXGraphicsPath& outline, CKXImage& out) {
  const int w = int(std::lround(box.width)), h = int(std::lround(box.height));
  // Checked after rounding and before the image is allocated: a width of 0.4 rounds to 0 and is
  // refused.
  if (w <= 0 || h <= 0 || w > 30000 || h > 30000) return false;
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // fromRgba keeps the alpha byte; the plain QColor constructor for a QRgb would ignore it and
  // fill opaquely.
  p.fillPath(outline.GetQPath(), QColor::fromRgba(item.fillColor));
  // A border of 0 has to be skipped, because Qt draws a pen of width 0 as a one pixel line.
  if (item.border > 0)
    p.strokePath(outline.GetQPath(), QPen(QColor::fromRgba(item.borderColor), item.border));
  p.end();
  return out.CreateFromQImage(img.convertToFormat(QImage::Format_ARGB32));
}

}  // namespace

bool CQVCanvas::SaveToPages(const WCHAR* path, bool bTransparent, bool bTemplate) {
  if (!path) return false;
  slim::XmlDocument doc;
  {
    // The lock covers the walk over the layers; turning doc into bytes and writing the file need
    // no canvas and run after it is released.
    CQVCanvasLock lock(*this);
    if (!m_layers.GetCanvasLayer()) return false;
    slim::XmlNode* root = doc.addChild(u"Slots");
    root->setAttribute(u"Transparent", bTransparent ? u"on" : u"off");
    root->setAttribute(u"Move", bTemplate ? u"on" : u"off");
    // Index 0 is the background, which is no slot. Layers that are neither shapes nor slots are
    // left out below.
    for (int i = 1; i < m_layers.GetCount(); ++i) {
      const CLayerInfo* l = m_layers.GetLayer(i);
      if (l->GetType() == LAYER_SHAPE || l->GetType() == LAYER_SLOT) WriteSlot(root, *l);
    }
  }
  std::vector<BYTE> bytes;
  if (!doc.saveToMemory(bytes)) return false;
  const std::u16string xml = GetPageTemplatePath(path);
  return SaveFileReplacing(QString::fromStdU16String(xml),
                           QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
}

bool CQVCanvas::CreateSlotFromPageXML(const WCHAR* xmlPath, CPageParser& parser) {
  CQVCanvasLock lock(*this);
  if (!m_layers.GetCanvasLayer()) return false;
  parser.Lock();
  const bool ok = parser.OpenParse(xmlPath) != 0;
  std::vector<CKXImage> pictures(ok ? parser.GetBoxCount() : 0);
  // Failure is carried in this flag instead of returned, so that every branch reaches
  // parser.UnLock. All placeholders are drawn before the first layer is added: a page that does
  // not parse, or a box with an unusable size, leaves the layers as they were.
  bool drawn = ok;
  for (int i = 0; drawn && i < parser.GetBoxCount(); ++i)
    drawn = SlotPicture(parser.m_arrRect[i], parser.m_arrItem[i], parser.m_arrPath[i], pictures[i]);
  if (drawn) {
    for (int i = 0; i < parser.GetBoxCount(); ++i) {
      CLayerInfo* l = AddLayerImage(pictures[i], {});
      if (!l) {
        drawn = false;
        break;
      }
      l->SetType(LAYER_SLOT);
      l->SetReal(CKXPointF(parser.m_arrRect[i].x, parser.m_arrRect[i].y));
      l->Rotate(float(AngleToRadian(parser.m_arrItem[i].angle)));
      UpdateRealToLocation(l);
      // Ties the parser's slot to its new layer by the layer's index in the list, taken after
      // insertion.
      parser.m_arrItem[i].layer = m_layers.IndexOf(l);
    }
  }
  parser.UnLock();
  DestoryImageCanvas();
  return drawn;
}

bool CQVCanvas::ExportLayerToXML(slim::XmlNode* parent, int index, CLayerInfo* l, bool bPicture) {
  if (!parent || !l) return false;
  CQVCanvasLock lock(*this);
  // Index 3 gives "Image3.webp"; without bPicture the name stays empty.
  const std::u16string picture = bPicture ? QString("Image%1.webp").arg(index).toStdU16String() : std::u16string();
  slim::XmlNode* n = WriteLayerElement(parent, *l, index, picture, {});
  const int slot = SlotIndexOf(m_layers, m_layers.IndexOf(l));
  // Written just for a layer that belongs to a slot; CreateSlotFromQPD reads a missing attribute
  // as -1.
  if (n && slot >= 0) n->setAttribute(u"Slot", slot);
  return n != nullptr;
}

bool CQVCanvas::CreateSlotFromQPD(const slim::XmlNode* page, CPageParser& parser, const WCHAR* folder) {
  const slim::XmlNode* layers = page ? page->findChild(u"Layers") : nullptr;
  if (!layers || !folder) return false;
  // Every layer is read before the canvas changes; the background (index 0)
  // is the caller's.
  std::vector<std::unique_ptr<CLayerInfo>> list;
  std::vector<int> slotOf;  // the slot each layer fills, -1 for none
  for (const slim::XmlNode* n = layers->findChild(u"Layer"); n; n = n->findNextSibling(u"Layer")) {
    auto l = std::make_unique<CLayerInfo>();
    // A throwaway layer learns the type first, so canvas elements are passed over before any
    // picture is loaded.
    CLayerInfo probe;
    if (!ReadLayerElement(n, probe)) return false;
    if (probe.GetType() == LAYER_CANVAS) continue;
    const std::u16string name = n->readAttributeAsString(u"Picture", u"");
    // Checked before the name is joined to the folder, so a refused name does not reach LoadFile.
    // One bad layer rejects the whole page.
    if (!IsPlainEntryName(name)) return false;
    CKXImage pic;
    const std::u16string file = std::u16string(folder) + u"/" + name;
    if (!pic.LoadFile(file.c_str()) || !l->SetImage(pic)) return false;
    // Read a second time, now into the real layer and after SetImage, so that the element's values
    // are applied last.
    ReadLayerElement(n, *l);
    l->Backup();
    // Pushed together with list below, so both share one index; a Slot attribute on any other
    // layer type is ignored.
    slotOf.push_back(l->GetType() == LAYER_SLOT ? n->readAttributeAsInt(u"Slot", -1) : -1);
    list.push_back(std::move(l));
  }
  // Taken after all pictures are loaded, so slow file reading does not hold the canvas.
  CQVCanvasLock lock(*this);
  if (!m_layers.GetCanvasLayer()) return false;
  parser.Lock();
  for (size_t i = 0; i < list.size(); ++i) {
    // Appending each layer at the end keeps the document's order. list[i] is empty after the move,
    // so the code goes on with p.
    CLayerInfo* p = m_layers.InsertLayer(m_layers.GetCount(), std::move(list[i]));
    UpdateRealToLocation(p);
    // The slot number comes from the document, so it is checked against the parser: slot 5 on a
    // page with 3 slots leaves the layer on the canvas but tied to no slot.
    if (slotOf[i] >= 0 && slotOf[i] < int(parser.m_arrItem.size())) parser.m_arrItem[slotOf[i]].layer = m_layers.IndexOf(p);
  }
  parser.UnLock();
  // The last layer becomes the current one; with no layers read, that is the last one already on
  // the canvas.
  m_layers.SetCurrentLayer(m_layers.GetCount() - 1);
  DestoryImageCanvas();
  return true;
}
