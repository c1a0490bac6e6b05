// The drawing surface: QPainter straight on the picture's rows.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <cmath>
#include <cstring>

#include "kximage/core/dib.h"
#include "kximage/core/parallel.h"
#include "kximage/kxgraphics.h"

namespace {

// The picture's own memory as a QImage (row 0 first): no copy.
QImage Wrap(CxImage* img) {
  // Any depth other than 32 is taken as 24-bit BGR, so pictures with a palette must have been
  // converted before.
  if (!img || !img->IsValid()) return QImage();
  QImage::Format f = img->GetBpp() == 32 ? QImage::Format_ARGB32 : QImage::Format_BGR888;
  // The QImage does not own these bytes and must not outlive them. GetEffWidth() is passed as the
  // distance between rows in bytes.
  return QImage(img->GetBits(), static_cast<int>(img->GetWidth()), static_cast<int>(img->GetHeight()),
                static_cast<int>(img->GetEffWidth()), f);
}

// rgbReserved is the opacity, so a colour that leaves it at 0 paints nothing.
QColor ToQColor(RGBQUAD c) { return QColor(c.rgbRed, c.rgbGreen, c.rgbBlue, c.rgbReserved); }

QTransform ToQ(const CKXMatrix& m) {
  const float* e = m.GetElements();
  return QTransform(e[0], e[1], e[2], e[3], e[4], e[5]);
}

}  // namespace

CKXGraphics::CKXGraphics(CxImage* img) : m_img(img) {
  // Done once here so that Wrap meets 24 or 32 bits when the drawing methods call it.
  if (m_img && m_img->IsValid() && m_img->GetBpp() < 24) m_img->IncreaseBpp(24);
}

CKXGraphics::~CKXGraphics() = default;

bool CKXGraphics::DrawPath(const CKXPen* pen, const CKXGraphicsPath* path) {
  // Width 0 is refused because Qt would draw it as a line one pixel wide whatever the scale.
  if (!IsValid() || !pen || !path || path->IsEmpty() || !(pen->m_fWidth > 0)) return false;
  QImage q = Wrap(m_img);
  // Declared after q, so the painter is destroyed first and ends its work while the image still
  // exists.
  QPainter p(&q);
  p.setRenderHint(QPainter::Antialiasing, m_antialias);
  // The matrix also scales the pen's width. It is set before the clip below, so clip and outline
  // go through the same transform.
  p.setTransform(ToQ(m_matrix));
  QPen qp(ToQColor(pen->m_color));
  qp.setWidthF(pen->m_fWidth);
  qp.setJoinStyle(pen->m_bRoundJoin ? Qt::RoundJoin : Qt::MiterJoin);
  if (pen->m_nStyle == CKXPen::StyleDash) qp.setStyle(Qt::DashLine);
  const QPainterPath& qpath = path->GetQPath();
  if (pen->m_nStyle == CKXPen::StyleInset) {
    // Half of a double-width line, kept inside the shape.
    qp.setWidthF(pen->m_fWidth * 2);
    // A width of 4 is drawn as 8, and the clip cuts off the 4 that fall outside.
    p.setClipPath(qpath);
  }
  p.setPen(qp);
  p.setBrush(Qt::NoBrush);
  p.drawPath(qpath);
  return true;
}

bool CKXGraphics::FillPath(RGBQUAD color, const CKXGraphicsPath* path) {
  if (!IsValid() || !path || path->IsEmpty()) return false;
  QImage q = Wrap(m_img);
  QPainter p(&q);
  p.setRenderHint(QPainter::Antialiasing, m_antialias);
  p.setTransform(ToQ(m_matrix));
  // Fills without an outline; DrawPath is the counterpart that strokes.
  p.fillPath(path->GetQPath(), ToQColor(color));
  return true;
}

bool CKXGraphics::DrawLine(const CKXPen* pen, float x1, float y1, float x2, float y2) {
  CKXGraphicsPath path;
  // The simple shapes go through a temporary path, so matrix, pen styles and checks are those of
  // DrawPath and FillPath.
  path.AddLine(x1, y1, x2, y2);
  return DrawPath(pen, &path);
}

bool CKXGraphics::DrawRectangle(const CKXPen* pen, const KXRectF& r) {
  CKXGraphicsPath path;
  path.AddRectangle(r);
  return DrawPath(pen, &path);
}

bool CKXGraphics::FillRectangle(RGBQUAD color, const KXRectF& r) {
  CKXGraphicsPath path;
  path.AddRectangle(r);
  return FillPath(color, &path);
}

bool CKXGraphics::DrawEllipse(const CKXPen* pen, const KXRectF& r) {
  CKXGraphicsPath path;
  path.AddEllipse(r.X, r.Y, r.Width, r.Height);
  return DrawPath(pen, &path);
}

bool CKXGraphics::DrawPathString(const WCHAR* text, float x, float y, float w, float h, const CKXPen* pen,
                                 const RGBQUAD* fill) {
  if (!IsValid() || !text || !(w > 0) || !(h > 0)) return false;
  CKXGraphicsPath path;
  // The text is SVG path data to be drawn as a shape, not words to be set in a font.
  if (!path.AddSvgPath(text)) return false;
  KXRectF b;
  if (!path.GetBounds(b)) return false;
  // Proportions kept, centred in the box; the pen stays inside it.
  float inset = pen ? pen->m_fWidth / 2 : 0;
  // A straight level line has height 0; the small minimum keeps the division below defined.
  float bw = std::max(b.Width, 1e-3f), bh = std::max(b.Height, 1e-3f);
  // For a 100 by 50 box, pen width 2 and a 20 by 20 shape, this is min(98 / 20, 48 / 20) = 2.4.
  float s = std::min((w - 2 * inset) / bw, (h - 2 * inset) / bh);
  // Reached when the pen is as wide as the box or wider and leaves no room for the shape.
  if (!(s > 0)) return false;
  CKXMatrix m;
  // Appended steps run in the order written: to the origin, scaled, then moved into place. Scaling
  // first would scale the shape's old offset too.
  m.Translate(-b.X, -b.Y, CKXMatrix::MatrixOrderAppend);
  m.Scale(s, s, CKXMatrix::MatrixOrderAppend);
  m.Translate(x + (w - bw * s) / 2, y + (h - bh * s) / 2, CKXMatrix::MatrixOrderAppend);
  // The points are scaled rather than the drawing matrix, so the pen keeps its own width.
  path.Transform(&m);
  bool ok = true;
  // Filled first so that the outline lies on top of the fill.
  if (fill) ok = FillPath(*fill, &path);
  // DrawPath stands before ok, so the outline is tried even when the fill failed.
  if (pen) ok = DrawPath(pen, &path) && ok;
  return ok;
}

bool CKXGraphics::ClearMask() {
  if (!IsValid()) return false;
  // A 32-bit picture holds its mask in the pixels, where it can only be zeroed; otherwise the
  // separate plane is dropped.
  if (m_img->GetBpp() == 32) return m_img->AlphaSet(0);
  m_img->AlphaDelete();
  return true;
}

bool CKXGraphics::CreateMask() {
  if (!IsValid()) return false;
  if (m_img->GetBpp() != 32 && !m_img->AlphaCreate()) return false;
  // The mask starts at 0, and FillPathMask then raises it shape by shape. That method refuses a
  // picture that has no mask yet.
  return m_img->AlphaSet(0);
}

bool CKXGraphics::FillPathMask(const CKXGraphicsPath* path, BYTE value) {
  if (!IsValid() || !path || path->IsEmpty() || !m_img->AlphaIsValid()) return false;
  const long w = m_img->GetWidth(), h = m_img->GetHeight();
  // Coverage drawn in grey, then laid into the mask.
  QImage cover(static_cast<int>(w), static_cast<int>(h), QImage::Format_Grayscale8);
  if (cover.isNull()) return false;
  cover.fill(0);
  {
    // The inner block ends the painter before the coverage is read.
    QPainter p(&cover);
    p.setRenderHint(QPainter::Antialiasing, m_antialias);
    p.setTransform(ToQ(m_matrix));
    p.fillPath(path->GetQPath(), QColor(255, 255, 255));
  }
  // The mask is the alpha byte of 32-bit pixels, or the alpha plane.
  const bool inPixels = m_img->IsValid32bits();
  const size_t step = inPixels ? 4 : 1;
  for (long y = 0; y < h; ++y) {
    const uchar* c = cover.constScanLine(static_cast<int>(y));
    // The separate plane has w bytes to a row without padding, unlike the picture's own rows.
    BYTE* a = inPixels ? m_img->GetBits(y) + 3 : m_img->AlphaGetPointer() + static_cast<size_t>(y) * w;
    for (long x = 0; x < w; ++x) {
      if (!c[x]) continue;
      BYTE& old = a[static_cast<size_t>(x) * step];
      // Moves the old level towards value by the coverage, so value 0 cuts a hole. From 0 towards
      // 255 at coverage 128 gives 128.
      old = static_cast<BYTE>((value * c[x] + old * (255 - c[x]) + 127) / 255);
    }
  }
  return true;
}

bool CKXGraphicsPainter::LinearGradient(CxImage* img, POINT start, POINT end, RGBQUAD c1, RGBQUAD c2, int mode) {
  if (!img || !img->IsValid()) return false;
  if (img->GetBpp() < 24 && !img->IncreaseBpp(24)) return false;
  const double dx = end.x - start.x, dy = end.y - start.y, len2 = dx * dx + dy * dy;
  const long w = img->GetWidth();
  const int ch = img->GetBpp() / 8;
  return kx::ForEachRow(*img, [&](long y, const BYTE* sel) {
    BYTE* row = img->GetBits(y);
    for (long x = 0; x < w; ++x) {
      unsigned s = sel ? sel[x] : 255;
      if (!s) continue;
      // Projects the pixel onto the line from start to end: from (0, 0) to (100, 0), x = 25 gives
      // 0.25. When both points coincide, t is 0 and c1 is used throughout.
      double t = len2 > 0 ? ((x - start.x) * dx + (y - start.y) * dy) / len2 : 0;
      // Beyond either end the end colour carries on.
      t = std::max(0.0, std::min(1.0, t));
      // b - a is worked out as int, so falling channels work too: 200 to 100 at 0.25 gives 175.
      auto mix = [&](BYTE a, BYTE b) { return static_cast<unsigned>(a + (b - a) * t + 0.5); };
      unsigned col[4] = {mix(c1.rgbBlue, c2.rgbBlue), mix(c1.rgbGreen, c2.rgbGreen), mix(c1.rgbRed, c2.rgbRed),
                         mix(c1.rgbReserved, c2.rgbReserved)};
      // Weight: the selection level, and the colour's alpha when laid over.
      unsigned a = mode == 1 ? col[3] * s / 255 : s;
      BYTE* p = row + x * ch;
      for (int k = 0; k < 3; ++k) p[k] = static_cast<BYTE>((col[k] * a + p[k] * (255 - a) + 127) / 255);
      // Mode 1 never lowers the alpha already there; the other mode moves it towards the
      // gradient's alpha by the selection level.
      if (ch == 4) p[3] = mode == 1 ? static_cast<BYTE>(std::max<unsigned>(p[3], a)) : static_cast<BYTE>((col[3] * s + p[3] * (255 - s) + 127) / 255);
    }
  });
}
