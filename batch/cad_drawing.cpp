/*
 * Reads a DXF drawing with dxflib and draws it with Qt into a picture, an SVG or a PDF page. Load
 * hands the file to a Reader, whose callbacks turn entities into coloured paths and texts, still
 * in drawing coordinates with y going up. Render fits these lists into a target rectangle and
 * turns y downwards. The exporters load first, since the bounds decide the page's shape, and write
 * through a temporary file.
 */
#include "batch/cad_drawing.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include "platform/win/temp_file.h"
#include "platform/win/text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// AutoCAD colour index: the seven named colours; white is drawn black on
// the white page, other indexes grey.
QColor AciColor(int aci) {
  switch (aci) {
    case 1: return QColor(255, 0, 0);
    case 2: return QColor(255, 255, 0);
    case 3: return QColor(0, 255, 0);
    case 4: return QColor(0, 255, 255);
    case 5: return QColor(0, 0, 255);
    case 6: return QColor(255, 0, 255);
    case 7: return QColor(0, 0, 0);
    // Indexes 8 to 255 are grey; 0 and anything outside the range are black.
    default: return aci > 0 && aci < 256 ? QColor(128, 128, 128) : QColor(0, 0, 0);
  }
}

// The counter-clockwise sweep from one angle to another, in (0, period];
// false for angles a broken file gives as infinite or not a number.
bool Sweep(double from, double to, double period, double* sweep) {
  const double d = to - from;
  if (!std::isfinite(d)) return false;
  // From 350 to 10 degrees the difference is -340, which becomes 20. Equal angles give 0 and so a
  // full period, which is how a closed circle or ellipse is kept.
  double s = std::fmod(d, period);
  if (s <= 0) s += period;
  *sweep = s;
  return true;
}

// Straight segment, or an arc when the vertex has a bulge.
void AddBulgeSegment(QPainterPath& path, QPointF a, QPointF b, double bulge) {
  if (std::fabs(bulge) < 1e-9) {
    path.lineTo(b);
    return;
  }
  // A bulge is the tangent of a quarter of the included angle: bulge 1 gives pi, a half circle.
  const double theta = 4 * std::atan(bulge);  // included angle, positive counter-clockwise
  const double chord = std::hypot(b.x() - a.x(), b.y() - a.y());
  // Coinciding points give the chord no direction, and the divisions by it below would fail.
  if (chord < 1e-12) return;
  const double radius = chord / (2 * std::sin(std::fabs(theta) / 2));
  const QPointF mid((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
  // For a half circle the difference is 0 and rounding may push it just below, hence the lower
  // limit.
  const double d = std::sqrt(std::max(0.0, radius * radius - chord * chord / 4));
  // The centre lies left of a->b for a counter-clockwise arc under 180 degrees.
  const double nx = -(b.y() - a.y()) / chord, ny = (b.x() - a.x()) / chord;
  // A clockwise arc, or one over 180 degrees, has its centre on the right; when both hold, it is
  // back on the left.
  const double side = (theta > 0) == (std::fabs(theta) < kPi) ? 1 : -1;
  const QPointF c(mid.x() + side * d * nx, mid.y() + side * d * ny);
  const double start = std::atan2(a.y() - c.y(), a.x() - c.x());
  // One step for each 5.6 degrees or so, and at least 4. From (0,0) to (2,0) with bulge 1 the
  // centre is (1,0), the radius 1, and 32 steps run below the chord through (1,-1).
  const int steps = std::max(4, static_cast<int>(std::fabs(theta) / (kPi / 32)));
  for (int i = 1; i <= steps; ++i) {
    const double t = start + theta * i / steps;
    path.lineTo(c.x() + radius * std::cos(t), c.y() + radius * std::sin(t));
  }
}

// Receives dxflib's calls during parsing and appends to the drawing, which must outlive it. Simple
// entities arrive in one call and are added at once; polylines and splines arrive as a header
// followed by their points, so they are gathered until FinishPolyline.
class Reader : public DL_CreationAdapter {
 public:
  explicit Reader(CCadDrawing& d) : m_d(d) {}

  void addLayer(const DL_LayerData& data) override { m_layers[data.name] = attributes.getColor(); }
  // While this is set, shapes and texts are read but not kept, so block definitions do not appear
  // in the drawing.
  void addBlock(const DL_BlockData&) override { m_inBlock = true; }
  void endBlock() override { m_inBlock = false; }

  void addPoint(const DL_PointData& p) override {
    QPainterPath path;
    // A point has no extent of its own, so it is drawn as a circle of radius 0.5 in drawing units.
    path.addEllipse(QPointF(p.x, p.y), 0.5, 0.5);
    Add(path);
  }
  void addLine(const DL_LineData& l) override {
    QPainterPath path(QPointF(l.x1, l.y1));
    path.lineTo(l.x2, l.y2);
    Add(path);
  }
  void addArc(const DL_ArcData& a) override {
    double sweep;
    if (!Sweep(a.angle1, a.angle2, 360, &sweep)) return;
    QPainterPath path;
    const double t0 = a.angle1 * kPi / 180;
    path.moveTo(a.cx + a.radius * std::cos(t0), a.cy + a.radius * std::sin(t0));
    // About one step for every 4 degrees, but no fewer than 8: a sweep of 90 gives 22 steps, one
    // of 20 gives 8.
    const int steps = std::max(8, static_cast<int>(sweep / 4));
    for (int i = 1; i <= steps; ++i) {
      const double t = (a.angle1 + sweep * i / steps) * kPi / 180;
      path.lineTo(a.cx + a.radius * std::cos(t), a.cy + a.radius * std::sin(t));
    }
    Add(path);
  }
  void addCircle(const DL_CircleData& c) override {
    QPainterPath path;
    path.addEllipse(QPointF(c.cx, c.cy), c.radius, c.radius);
    Add(path);
  }
  void addEllipse(const DL_EllipseData& e) override {
    const double major = std::hypot(e.mx, e.my), rot = std::atan2(e.my, e.mx);
    double sweep;
    if (!Sweep(e.angle1, e.angle2, 2 * kPi, &sweep)) return;
    const double t1 = e.angle1, t2 = t1 + sweep;
    QPainterPath path;
    const int steps = 96;
    for (int i = 0; i <= steps; ++i) {
      const double t = t1 + (t2 - t1) * i / steps;
      // The angles are ellipse parameters in radians. Each point is found on the unrotated axes,
      // then turned by the major axis's direction and moved to the centre.
      const double x = major * std::cos(t), y = major * e.ratio * std::sin(t);
      const QPointF p(e.cx + x * std::cos(rot) - y * std::sin(rot), e.cy + x * std::sin(rot) + y * std::cos(rot));
      if (i == 0)
        path.moveTo(p);
      else
        path.lineTo(p);
    }
    Add(path);
  }
  void addPolyline(const DL_PolylineData& p) override {
    // Whatever was being gathered is completed before its points are cleared.
    FinishPolyline();
    m_inPolyline = true;
    m_closed = (p.flags & 1) != 0;
    m_vertices.clear();
    // Taken now, because the attributes may belong to another entity by the time the polyline is
    // finished.
    m_polyColor = CurrentColor();
  }
  void addVertex(const DL_VertexData& v) override {
    if (m_inPolyline) m_vertices.push_back(v);
  }
  void endEntity() override { FinishPolyline(); }
  void endSequence() override { FinishPolyline(); }
  void addSpline(const DL_SplineData&) override {
    FinishPolyline();
    m_inSpline = true;
    m_controls.clear();
  }
  void addControlPoint(const DL_ControlPointData& c) override {
    if (m_inSpline) m_controls.push_back(QPointF(c.x, c.y));
  }
  void addText(const DL_TextData& t) override {
    if (m_inBlock || t.text.empty()) return;
    // Texts do not pass through Add, so the block check is made above. The angle is turned from
    // radians into the degrees that Render uses.
    m_d.m_texts.push_back(CCadDrawing::Text{QPointF(t.ipx, t.ipy), t.height, t.angle * 180 / kPi,
                                           QString::fromStdString(t.text), CurrentColor()});
  }
  void addMText(const DL_MTextData& t) override {
    if (m_inBlock || t.text.empty()) return;
    m_d.m_texts.push_back(CCadDrawing::Text{QPointF(t.ipx, t.ipy), t.height, t.angle * 180 / kPi,
                                           QString::fromStdString(t.text), CurrentColor()});
  }

  // Polylines and splines end with the next entity or the file.
  void FinishPolyline() {
    if (m_inPolyline && !m_vertices.empty()) {
      QPainterPath path(QPointF(m_vertices[0].x, m_vertices[0].y));
      // A bulge belongs to the vertex where its segment starts, hence index i - 1. The closing
      // segment likewise uses the last vertex's bulge.
      for (size_t i = 1; i < m_vertices.size(); ++i)
        AddBulgeSegment(path, path.currentPosition(), QPointF(m_vertices[i].x, m_vertices[i].y),
                        m_vertices[i - 1].bulge);
      if (m_closed && m_vertices.size() > 2) {
        AddBulgeSegment(path, path.currentPosition(), QPointF(m_vertices[0].x, m_vertices[0].y),
                        m_vertices.back().bulge);
        path.closeSubpath();
      }
      // Added directly, since Add would take the current colour instead of the one saved with the
      // header.
      if (!m_inBlock) m_d.m_items.push_back(CCadDrawing::Item{path, m_polyColor});
    }
    // Reset even when nothing was drawn, so the several callbacks that end up here can repeat the
    // call without adding the shape twice.
    m_inPolyline = false;
    m_vertices.clear();
    if (m_inSpline && m_controls.size() > 1) {
      // The control polygon, smoothed as a chain of quadratic pieces.
      QPainterPath path(m_controls[0]);
      // Each inner point pulls one curve that ends halfway to the next point. Four points give two
      // curves and a last straight piece; two points give just a line.
      for (size_t i = 1; i + 1 < m_controls.size(); ++i)
        path.quadTo(m_controls[i], (m_controls[i] + m_controls[i + 1]) / 2);
      path.lineTo(m_controls.back());
      Add(path);
    }
    m_inSpline = false;
    m_controls.clear();
  }

 private:
  QColor CurrentColor() {
    int aci = attributes.getColor();
    if (aci == 256) {  // by layer
      auto it = m_layers.find(attributes.getLayer());
      // A layer that was not defined counts as colour 7, black.
      aci = it != m_layers.end() ? it->second : 7;
    }
    // DXF marks a layer that is off with a negative colour number. The sign is dropped, so -3 is
    // drawn as 3, green.
    return AciColor(std::abs(aci));
  }
  void Add(const QPainterPath& path) {
    if (!m_inBlock) m_d.m_items.push_back(CCadDrawing::Item{path, CurrentColor()});
  }

  CCadDrawing& m_d;
  std::map<std::string, int> m_layers;
  bool m_inBlock = false;
  bool m_inPolyline = false, m_closed = false, m_inSpline = false;
  std::vector<DL_VertexData> m_vertices;
  std::vector<QPointF> m_controls;
  QColor m_polyColor;
};

// Written beside the target and renamed over it only when complete.
template <class WriteFn>
bool WriteReplacing(const WCHAR* outFile, WriteFn write) {
  const std::string target = qv::ToUtf8(outFile);
  const std::string tmp = qv::fs::NamedTempFor(target);
  bool ok = write(QString::fromStdString(tmp));
  // The file must be closed by now; the writers keep their Qt device local to the function passed
  // in, so it is gone when that returns. On failure the temporary is removed and the target stays
  // as it was.
  if (ok) ok = std::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

}  // namespace

bool CCadDrawing::Load(const WCHAR* path) {
  // Emptied before the path is checked, so a failed load leaves nothing of an earlier drawing.
  m_items.clear();
  m_texts.clear();
  if (!path || !*path) return false;
  Reader reader(*this);
  DL_Dxf dxf;
  if (!dxf.in(qv::ToUtf8(path), &reader)) return false;
  // A polyline or spline at the very end of the file has no following entity to finish it. A
  // drawing without any content then counts as a failed load.
  reader.FinishPolyline();
  return !IsEmpty();
}

QRectF CCadDrawing::GetBounds() const {
  QRectF r;
  // A null rectangle means nothing has been counted yet; the first shape replaces it, so the
  // origin is not drawn into the bounds.
  for (const Item& i : m_items) r = r.isNull() ? i.path.boundingRect() : r.united(i.path.boundingRect());
  for (const Text& t : m_texts) {
    // An estimate without measuring a font or regarding the angle: 5 characters of height 10 take
    // 30 by 10.
    QRectF tr(t.at.x(), t.at.y(), t.height * 0.6 * t.text.size(), t.height);
    r = r.isNull() ? tr : r.united(tr);
  }
  return r;
}

void CCadDrawing::Render(QPainter& p, const QRectF& target) const {
  QRectF b = GetBounds();
  // A purely vertical or horizontal drawing has a side of 0, which would divide by zero below.
  if (b.width() <= 0) b.setWidth(1);
  if (b.height() <= 0) b.setHeight(1);
  // The smaller ratio keeps the proportions and fits both sides; the space left over is split
  // evenly to centre the drawing.
  const double s = std::min(target.width() / b.width(), target.height() / b.height());
  const double ox = target.left() + (target.width() - b.width() * s) / 2;
  const double oy = target.top() + (target.height() - b.height() * s) / 2;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const QTransform base = p.transform();
  // Drawing y goes up, the device's down.
  const QTransform t(s, 0, 0, -s, ox - b.left() * s, oy + b.bottom() * s);
  // Combined with the painter's own transform. With bounds 100 by 50 from the origin and a target
  // of 400 by 400, s is 4 and oy 100, so y = 50 lands at 100 and y = 0 at 300.
  p.setTransform(t, true);
  for (const Item& i : m_items) {
    QPen pen(i.color);
    // A cosmetic pen ignores the scale, so lines stay one device unit wide however large the
    // drawing is.
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(i.path);
  }
  for (const Text& tx : m_texts) {
    // Upright glyphs at the mapped insertion point.
    p.setTransform(base);
    // Only the point goes through the drawing's transform; the glyphs themselves would come out
    // mirrored by its negative y scale.
    p.translate(t.map(tx.at));
    // DXF angles run counter-clockwise while Qt's rotate clockwise on a y-down device, hence the
    // minus.
    p.rotate(-tx.angle);
    QFont f;
    // Qt accepts only pixel sizes above 0, so tiny text is held at 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(tx.height * s))));
    p.setFont(f);
    p.setPen(tx.color);
    p.drawText(QPointF(0, 0), tx.text);
  }
  p.restore();
}

bool LoadCADPreview(CxImage& img, const WCHAR* path, long w, long h) {
  // Checked before the image is allocated, which limits its memory.
  if (w <= 0 || h <= 0 || w > 32768 || h > 32768) return false;
  CCadDrawing d;
  if (!d.Load(path)) return false;
  QImage page(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB888);
  page.fill(Qt::white);
  {
    // The inner scope ends the painter before the page is read.
    QPainter p(&page);
    // Two pixels are kept free on each side so that lines on the border are not cut.
    d.Render(p, QRectF(0, 0, w, h).adjusted(2, 2, -2, -2));
  }
  return img.CreateFromQImage(page);
}

bool ExportCADtoSVG(const WCHAR* inFile, const WCHAR* outFile) {
  CCadDrawing d;
  if (!d.Load(inFile) || !outFile || !*outFile) return false;
  const QRectF b = d.GetBounds();
  // The longer side 1000 units; the viewer scales the rest.
  const double s = 1000.0 / std::max({b.width(), b.height(), 1e-9});
  // A drawing of 200 by 50 has s = 5 and becomes 1000 by 250. Rounding up and the minimum of 1
  // keep a flat drawing from getting an empty page.
  const QSize size(std::max(1, int(std::ceil(b.width() * s))), std::max(1, int(std::ceil(b.height() * s))));
  return WriteReplacing(outFile, [&](const QString& tmp) {
    QSvgGenerator gen;
    gen.setFileName(tmp);
    gen.setSize(size);
    gen.setViewBox(QRect(QPoint(0, 0), size));
    gen.setTitle(QStringLiteral("Drawing"));
    QPainter p;
    // Returning false makes WriteReplacing discard the temporary file.
    if (!p.begin(&gen)) return false;
    d.Render(p, QRectF(0, 0, size.width(), size.height()));
    return p.end();
  });
}

bool ExportCADtoPDF(const WCHAR* inFile, const WCHAR* outFile, const WCHAR* const* values, int count) {
  CCadDrawing d;
  if (!d.Load(inFile) || !outFile || !*outFile) return false;
  const QRectF b = d.GetBounds();
  return WriteReplacing(outFile, [&](const QString& tmp) {
    QPdfWriter pdf(tmp);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // The page is turned to suit the drawing, so a wide one is not shrunk to an upright sheet's
    // width.
    pdf.setPageOrientation(b.width() > b.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    pdf.setTitle(QStringLiteral("Drawing"));
    QPainter p;
    if (!p.begin(&pdf)) return false;
    // The writer's width and height are those of the area inside the margins, so no further border
    // is needed.
    d.Render(p, QRectF(0, 0, pdf.width(), pdf.height()));
    return p.end();
  });
}
