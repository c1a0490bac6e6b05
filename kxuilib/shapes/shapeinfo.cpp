/*
 * Loads shape definitions from XML into the global library table and turns a shape's settings into
 * a picture. Drawing looks up the definition by library and index, has the library build an
 * outline fitted to a box, then fills and strokes it; lines are drawn directly with their arrow
 * heads. The libraries must be loaded first, because lookups in an empty one fail and so does
 * drawing. The picker strips use the same outline builder with default settings.
 */
#include "kxuilib/shapes/shapeinfo.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/slimxml/slimxml.h"

CShapeParser gpSP[SHAPE_LIB_COUNT];

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kMaxShapes = 4096;  // a library beyond this is not ours

QColor ToQColor(COLORREF c, int alpha) {
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c), std::clamp(alpha, 0, 255));
}

// The corners lie on the ellipse that fits the box, starting at the top centre and going clockwise
// on screen. A star has twice as many points, the odd ones pulled in by inner. A hexagon in a 100
// x 100 box starts at (50, 0) and goes on to about (93.3, 25), so it is only 86.6 wide.
void AddStarOrPolygon(CKXGraphicsPath& p, int sides, float inner, bool star, float x, float y, float w, float h) {
  const int n = star ? 2 * sides : sides;
  std::vector<KXPointF> pts;
  for (int i = 0; i < n; ++i) {
    const float r = (star && (i % 2)) ? inner : 1.f;
    const float a = -kPi / 2 + 2 * kPi * i / n;
    pts.push_back(KXPointF{x + w / 2 + r * w / 2 * std::cos(a), y + h / 2 + r * h / 2 * std::sin(a)});
  }
  p.AddPolygon(pts.data(), int(pts.size()));
}

// The arrow head at tip, pointing away from from.
void AddArrowHead(QPainterPath& path, QPointF from, QPointF tip, qreal size) {
  const QPointF d = tip - from;
  const qreal len = std::hypot(d.x(), d.y());
  // Two equal points give no direction, and the division below would be by zero.
  if (len <= 0) return;
  // u points along the line and n across it. For a tip at (100, 10), a line from the left and size
  // 15, the base corners are (85, 17.5) and (85, 2.5).
  const QPointF u = d / len, n(-u.y(), u.x());
  path.moveTo(tip);
  path.lineTo(tip - u * size + n * size / 2);
  path.lineTo(tip - u * size - n * size / 2);
  path.closeSubpath();
}

}  // namespace

// UpdateLayerShape takes equality as "nothing changed", so a new setting has to be compared here
// too or its change would be ignored.
bool CShapeInfo::operator==(const CShapeInfo& o) const {
  return m_nLibrary == o.m_nLibrary && m_nIndex == o.m_nIndex && m_nDashStyle == o.m_nDashStyle &&
         m_nArrowStyle == o.m_nArrowStyle && m_nWidth == o.m_nWidth && m_nHeight == o.m_nHeight &&
         m_nBorderWidth == o.m_nBorderWidth && m_nRound == o.m_nRound && m_nAlpha == o.m_nAlpha &&
         m_bFill == o.m_bFill && m_bRegular == o.m_bRegular && m_crFirst == o.m_crFirst && m_crSecond == o.m_crSecond;
}

// Decided by the library's definition and not by the index, so it is false while the library is
// not loaded.
bool CShapeInfo::IsLine() const {
  if (m_nLibrary < 0 || m_nLibrary >= SHAPE_LIB_COUNT) return false;
  const ST_ShapeDef* d = gpSP[m_nLibrary].GetShape(m_nIndex);
  return d && d->kind == u"line";
}

bool CShapeInfo::Draw(CKXImage& out) const {
  if (m_nWidth <= 0 || m_nHeight <= 0 || m_nLibrary < 0 || m_nLibrary >= SHAPE_LIB_COUNT) return false;
  // The limit is on the area, computed in 64 bits because the product can overflow an int. A side
  // may be longer than 16384 if the other is short enough.
  if (int64_t(m_nWidth) * m_nHeight > 16384LL * 16384) return false;
  const CShapeParser& lib = gpSP[m_nLibrary];
  const ST_ShapeDef* def = lib.GetShape(m_nIndex);
  if (!def) return false;
  const float bw = float(std::max(0, m_nBorderWidth));
  QImage img(m_nWidth, m_nHeight, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The alpha setting applies to a line or to a fill; the border of a closed shape stays opaque.
  QPen pen(ToQColor(m_crFirst, def->kind == u"line" ? m_nAlpha : 255), bw);
  pen.setStyle(m_nDashStyle == 1 ? Qt::DashLine : m_nDashStyle == 2 ? Qt::DotLine : Qt::SolidLine);
  pen.setJoinStyle(Qt::RoundJoin);
  if (def->kind == u"line") {
    const qreal head = std::max<qreal>(3 * bw, 8);
    // With arrows, the line stops at the base of the heads: width 100 and border 5 give a head of
    // 15 and a line from 15 to 85. Without them, half the pen width makes room for the pen's
    // square cap.
    const qreal inset = m_nArrowStyle ? head : bw / 2;
    const QPointF a(inset, m_nHeight / 2.0), b(m_nWidth - inset, m_nHeight / 2.0);
    p.setPen(pen);
    p.drawLine(a, b);
    QPainterPath heads;
    if (m_nArrowStyle >= 1) AddArrowHead(heads, a, QPointF(m_nWidth, m_nHeight / 2.0), head);
    if (m_nArrowStyle >= 2) AddArrowHead(heads, b, QPointF(0, m_nHeight / 2.0), head);
    p.fillPath(heads, pen.color());
  } else {
    CKXGraphicsPath path;
    // A stroke is centred on its outline, so the box shrinks by half the border on each side: 60 x
    // 40 with border 6 gives a 54 x 34 box at (3, 3). A border as wide as the picture leaves no
    // box, and drawing fails.
    if (!lib.BuildPath(m_nIndex, bw / 2, bw / 2, m_nWidth - bw, m_nHeight - bw, *this, path)) return false;
    if (m_bFill) p.fillPath(path.GetQPath(), ToQColor(m_crSecond, m_nAlpha));
    // A Qt pen of width 0 still draws a thin line, so no border means no stroke at all.
    if (bw > 0) p.strokePath(path.GetQPath(), pen);
  }
  p.end();
  return out.CreateFromQImage(img.convertToFormat(QImage::Format_ARGB32));
}

void CShapeInfo::SaveToXml(slim::XmlNode* n) const {
  // Values and names pair up by position, and LoadFromXml repeats the same order. A new setting
  // goes into all four arrays and both loop counts.
  const int v[] = {m_nLibrary, m_nIndex, m_nDashStyle, m_nArrowStyle, m_nWidth, m_nHeight, m_nBorderWidth,
                   m_nRound, m_nAlpha, m_bFill, m_bRegular};
  const WCHAR* names[] = {u"Library", u"Index", u"DashStyle", u"ArrowStyle", u"Width", u"Height",
                          u"BorderWidth", u"Round", u"Alpha", u"Fill", u"Regular"};
  for (int i = 0; i < 11; ++i) n->setAttribute(names[i], v[i]);
  n->setAttribute(u"FirstColor", unsigned(m_crFirst));
  n->setAttribute(u"SecondColor", unsigned(m_crSecond));
}

bool CShapeInfo::LoadFromXml(const slim::XmlNode* n) {
  if (!n) return false;
  int* v[] = {&m_nLibrary, &m_nIndex, &m_nDashStyle, &m_nArrowStyle, &m_nWidth, &m_nHeight, &m_nBorderWidth,
              &m_nRound, &m_nAlpha, &m_bFill, &m_bRegular};
  const WCHAR* names[] = {u"Library", u"Index", u"DashStyle", u"ArrowStyle", u"Width", u"Height",
                          u"BorderWidth", u"Round", u"Alpha", u"Fill", u"Regular"};
  // A missing attribute keeps the field's present value. The index is not checked here but when
  // the shape is looked up.
  for (int i = 0; i < 11; ++i) *v[i] = n->readAttributeAsInt(names[i], *v[i]);
  // Colors are saved unsigned and read as 64 bits, since the upper half of their range does not
  // fit an int.
  m_crFirst = COLORREF(n->readAttributeAsInt64(u"FirstColor", m_crFirst));
  m_crSecond = COLORREF(n->readAttributeAsInt64(u"SecondColor", m_crSecond));
  return m_nLibrary >= 0 && m_nLibrary < SHAPE_LIB_COUNT;
}

int CShapeParser::OpenParse(const WCHAR* path) {
  Clear();
  slim::XmlDocument doc;
  if (!path || !doc.loadFromFile(path)) return 0;
  const slim::XmlNode* root = doc.getRootElement();
  if (!root || std::u16string(root->getName()) != u"Shapes") return 0;
  // Shapes collect in a local list and are moved in at the very end, so one bad shape leaves the
  // library empty instead of half filled.
  std::vector<ST_ShapeDef> shapes;
  for (const slim::XmlNode* n = root->findChild(u"Shape"); n; n = n->findNextSibling(u"Shape")) {
    ST_ShapeDef d;
    d.name = n->readAttributeAsString(u"Name", u"");
    d.kind = n->readAttributeAsString(u"kind", u"");
    d.data = n->readAttributeAsString(u"d", u"");
    d.sides = n->readAttributeAsInt(u"sides", 0);
    d.inner = std::clamp(n->readAttributeAsFloat(u"inner", 0.5f), 0.05f, 1.f);
    d.round = n->readAttributeAsFloat(u"round", 0);
    const bool polygonal = d.kind == u"polygon" || d.kind == u"star";
    if (polygonal && (d.sides < 3 || d.sides > 64)) return 0;
    if (d.kind == u"path") {
      // A trial parse, so unusable path data is found at load time and not when the shape is
      // drawn.
      CKXGraphicsPath test;
      if (!test.AddSvgPath(d.data.c_str()) || test.IsEmpty()) return 0;
    } else if (!polygonal && d.kind != u"roundrect" && d.kind != u"ellipse" && d.kind != u"line") {
      return 0;
    }
    shapes.push_back(std::move(d));
    if (shapes.size() > size_t(kMaxShapes)) return 0;
  }
  if (shapes.empty()) return 0;
  m_shapes = std::move(shapes);
  return 1;
}

// The pointer goes into the shape list and does not survive the next OpenParse or Clear.
const ST_ShapeDef* CShapeParser::GetShape(int index) const {
  return index >= 0 && index < GetCount() ? &m_shapes[index] : nullptr;
}

bool CShapeParser::BuildPath(int index, float x, float y, float w, float h, const CShapeInfo& info,
                             CKXGraphicsPath& out) const {
  const ST_ShapeDef* d = GetShape(index);
  if (!d || w <= 0 || h <= 0) return false;
  out.Reset();
  if (d->kind == u"path") {
    if (!out.AddSvgPath(d->data.c_str())) return false;
    CKXMatrix m;
    m.Translate(x, y);
    // Path data lives in a 0..100 box, so a target of 200 x 50 scales by 2 and 0.5.
    m.Scale(w / 100.f, h / 100.f);
    out.Transform(&m);
  } else if (d->kind == u"roundrect") {
    // The library's round value only switches rounding on; the amount comes from the settings. A
    // 100 x 60 box at 20 percent gets a radius of 30 * 20 / 100 = 6.
    const float r = d->round > 0 ? std::min(w, h) / 2 * std::clamp(info.m_nRound, 0, 100) / 100.f : 0;
    if (r > 0)
      out.AddRoundedRect(x, y, w, h, r);
    else
      out.AddRectangle(KXRectF{x, y, w, h});
  } else if (d->kind == u"ellipse") {
    out.AddEllipse(x, y, w, h);
  } else if (d->kind == u"polygon" || d->kind == u"star") {
    float bx = x, by = y, bw = w, bh = h;
    // A regular shape uses a centred square on the shorter side: 200 x 100 becomes 100 x 100,
    // moved right by 50.
    if (info.m_bRegular) {
      bw = bh = std::min(w, h);
      bx = x + (w - bw) / 2;
      by = y + (h - bh) / 2;
    }
    AddStarOrPolygon(out, d->sides, d->inner, d->kind == u"star", bx, by, bw, bh);
  } else {  // line
    out.AddLine(x, y + h / 2, x + w, y + h / 2);
  }
  return true;
}

bool CShapeParser::DrawStrip(CKXImage& out, int cell, RGBQUAD color) const {
  if (cell < 8 || GetCount() == 0) return false;
  QImage img(cell * GetCount(), cell, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor c(color.rgbRed, color.rgbGreen, color.rgbBlue);
  CShapeInfo info;
  for (int i = 0; i < GetCount(); ++i) {
    CKXGraphicsPath path;
    // A shape that cannot be built leaves its cell blank, so the shapes after it keep the cell of
    // their index.
    if (!BuildPath(i, i * cell + 2.f, 2.f, cell - 4.f, cell - 4.f, info, path)) continue;
    if (m_shapes[i].kind == u"line")
      p.strokePath(path.GetQPath(), QPen(c, 2));
    else
      p.fillPath(path.GetQPath(), c);
  }
  p.end();
  return out.CreateFromQImage(img.convertToFormat(QImage::Format_ARGB32));
}

bool CShapeParser::DrawPickerStrip(CKXImage& out) const {
  if (GetCount() == 0) return false;
  QImage img(24 * GetCount(), 24, QImage::Format_RGB888);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(50, 79, 109), 1.6));
  CShapeInfo info;
  for (int i = 0; i < GetCount(); ++i) {
    CKXGraphicsPath path;
    // No brush is set, so only outlines appear. Shape 3 starts at x = 73, one pixel into its cell.
    if (BuildPath(i, 24.f * i + 1, 1.f, 20.f, 20.f, info, path)) p.drawPath(path.GetQPath());
  }
  p.end();
  return out.CreateFromQImage(img);
}

int LoadShapeLibraries(const WCHAR* dataFolder) {
  struct Entry {
    int lib;
    const char16_t* file;
  };
  // The order the start-up parses them in.
  const Entry order[] = {{0, u"Default"},       {2, u"Nature"},    {3, u"Science"}, {4, u"DialogBalloon"},
                         {1, u"Arrows"},        {5, u"Flowchart"}, {6, u"Music"},   {7, u"Symbols"}};
  int loaded = 0;
  for (const Entry& e : order) {
    std::u16string path = std::u16string(dataFolder ? dataFolder : u"") + u"/Data/Editor/Shapes/" + e.file + u".xml";
    // A failed library lowers the count but does not stop the others. Each goes to its own number
    // whatever the parse order, as Arrows goes to slot 1.
    loaded += gpSP[e.lib].OpenParse(path.c_str()) ? 1 : 0;
  }
  return loaded;
}

const CShapeInfo* GetLayerShape(const CLayerInfo* l) {
  // Null for no layer and for a layer whose record is of another kind. The result belongs to the
  // record.
  const auto* rec = l ? dynamic_cast<const CShapeRecord*>(l->GetRecord()) : nullptr;
  return rec ? &rec->Info() : nullptr;
}
