#include "kxuilib/wordart/wordartinfo.h"

#include <QDate>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kxuilib/wordart/wordart_font.h"
#include "platform/slimxml/slimxml.h"

namespace {

QString ToQ(const TStringW& s) { return QString::fromUtf16(s.c_str()); }

QStringList SplitLines(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return t.split(QLatin1Char('\n'));
}

// The loops over every pixel of a drawing are arithmetic that a fuzz run
// learns nothing from; its coverage tracing of them (of every check the
// sanitizers add there) was most of a large drawing's time in such a run.
// The sanitizers still check them.
#if defined(__clang__)
#define PIXEL_LOOP __attribute__((no_sanitize("coverage")))
#else
#define PIXEL_LOOP
#endif

// Two channels of a pixel a word, 32 bits a channel, and back.
inline uint64_t RedBlue(uint32_t c) { return (c & 0xFF) | uint64_t((c >> 16) & 0xFF) << 32; }
inline uint64_t AlphaGreen(uint32_t c) { return ((c >> 8) & 0xFF) | uint64_t(c >> 24) << 32; }
inline uint32_t BoxPixel(uint64_t rb, uint64_t ag, uint64_t m) {
  auto q = [m](uint64_t s) { return uint32_t(((s & 0xFFFFFFFF) * m) >> 32); };
  return q(rb) | q(ag) << 8 | q(rb >> 32) << 16 | q(ag >> 32) << 24;
}

// The box of 2 * radius + 1 pixels around each of n pixels of src (step
// apart; the box cut at the ends, divided by its full size) into dst.
// Most of a blurred drawing's time, in a build with the sanitizers too: the
// sums stay in registers (nothing of them is captured by reference), the
// pixels are reached by running offsets, and the loops are split where the
// box's ends enter and leave the line, so a pixel costs no test of its own.
PIXEL_LOOP void BoxLine(const uint32_t* src, ptrdiff_t sstep, uint32_t* dst, ptrdiff_t dstep, int n, int radius) {
  // Sums stay below 2^20. Dividing by a multiply is exact there: the
  // reciprocal errs by less than 2^-12 of a quotient, a remainder is at
  // least 1/2000 of one.
  const uint64_t m = (uint64_t(1) << 32) / uint64_t(2 * radius + 1) + 1;
  uint64_t rb = 0, ag = 0;
  ptrdiff_t in = 0, out = 0, at = 0;  // pixel i + radius coming in, i - radius going out, i
  const int lead = std::min(radius, n);
  for (int j = 0; j < lead; ++j, in += sstep) {
    rb += RedBlue(src[in]);
    ag += AlphaGreen(src[in]);
  }
  // Pixel i takes in pixel i + radius before it is written and lets go of
  // pixel i - radius after.
  const int addEnd = std::max(0, n - radius);
  int i = 0;
  for (const int e = std::min(addEnd, radius); i < e; ++i, in += sstep, at += dstep) {
    rb += RedBlue(src[in]);
    ag += AlphaGreen(src[in]);
    dst[at] = BoxPixel(rb, ag, m);
  }
  for (; i < addEnd; ++i, in += sstep, out += sstep, at += dstep) {
    const uint32_t c = src[in], o = src[out];
    rb += RedBlue(c);
    ag += AlphaGreen(c);
    dst[at] = BoxPixel(rb, ag, m);
    rb -= RedBlue(o);
    ag -= AlphaGreen(o);
  }
  for (; i < lead; ++i, at += dstep) dst[at] = BoxPixel(rb, ag, m);
  for (; i < n; ++i, out += sstep, at += dstep) {
    const uint32_t o = src[out];
    dst[at] = BoxPixel(rb, ag, m);
    rb -= RedBlue(o);
    ag -= AlphaGreen(o);
  }
}
// One horizontal and one vertical box pass over premultiplied ARGB, three
// times: close enough to a Gaussian of the same radius.
PIXEL_LOOP void BoxBlur(QImage& img, int radius) {
  if (radius <= 0) return;
  const int w = img.width(), h = img.height();
  uint32_t* const bits = reinterpret_cast<uint32_t*>(img.bits());  // detached once, not per pixel
  const ptrdiff_t stride = img.bytesPerLine() / 4;
  // Columns go a block at a time through a copy, so the passes walk memory
  // the cache holds rather than one row apart.
  constexpr int kBlock = 32;
  std::vector<uint32_t> buffer(std::max<size_t>(size_t(w), size_t(h) * kBlock));
  uint32_t* const copy = buffer.data();
  for (int k = 0; k < 3; ++k) {
    for (int y = 0; y < h; ++y) {
      uint32_t* const row = bits + y * stride;
      std::memcpy(copy, row, size_t(w) * 4);
      BoxLine(copy, 1, row, 1, w, radius);
    }
    for (int x0 = 0; x0 < w; x0 += kBlock) {
      const int cols = std::min(kBlock, w - x0);
      for (int y = 0; y < h; ++y) std::memcpy(copy + size_t(y) * kBlock, bits + y * stride + x0, size_t(cols) * 4);
      for (int c = 0; c < cols; ++c) BoxLine(copy + c, kBlock, bits + x0 + c, stride, h, radius);
    }
  }
}

QColor WithAlpha(QColor c, int alpha) {
  c.setAlpha(std::clamp(alpha, 0, 255));
  return c;
}

QPen RoundPen(const QBrush& brush, qreal width) {
  return QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Qt's antialiasing rasterizer keeps each row's cells in a list that it walks
// for every new cell, so a row across a long line of text costs the square of
// its width. The text is painted a strip of columns at a time instead: each
// strip a view of the picture's own pixels (the rasterizer clips exactly) and
// given only the glyph outlines within reach of it. Closed outlines elsewhere
// add nothing to a strip's pixels, so the strips draw what one painting of the
// whole would.
class CStripPainter {
 public:
  explicit CStripPainter(const QPainterPath& path) : m_rule(path.fillRule()) {
    QPainterPath outline;
    auto flush = [&] {
      if (outline.isEmpty()) return;
      const QRectF r = outline.controlPointRect();
      m_outlines.push_back({outline, r.left(), r.right()});
      outline = QPainterPath();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
      const QPainterPath::Element e = path.elementAt(i);
      if (e.isMoveTo()) {
        flush();
        outline.moveTo(e);
      } else if (e.isLineTo()) {
        outline.lineTo(e);
      } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
        outline.cubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
        i += 2;
      }
    }
    flush();
  }

  // paint(painter, part) for each strip of img that outlines reach, img's
  // pixel (0, 0) lying at origin; reach is how far a drawing goes past an
  // outline (half a pen's width).
  template <class Fn>
  void Paint(QImage& img, QPoint origin, qreal reach, Fn paint) const {
    if (img.isNull()) return;
    constexpr int kStrip = 256;
    uchar* const bits = img.bits();  // detached once
    const int bytes = img.depth() / 8;
    const qreal margin = reach + 2;  // and the antialiased edge
    for (int x0 = 0; x0 < img.width(); x0 += kStrip) {
      const int w = std::min(kStrip, img.width() - x0);
      const qreal lo = origin.x() + x0 - margin, hi = origin.x() + x0 + w + margin;
      QPainterPath part;
      part.setFillRule(m_rule);
      for (const Outline& o : m_outlines)
        if (o.right >= lo && o.left <= hi) part.addPath(o.path);
      if (part.isEmpty()) continue;
      QImage view(bits + size_t(x0) * bytes, w, img.height(), img.bytesPerLine(), img.format());
      QPainter p(&view);
      p.setRenderHint(QPainter::Antialiasing);
      p.translate(-origin.x() - x0, -origin.y());
      paint(p, part);
    }
  }

 private:
  struct Outline {
    QPainterPath path;
    qreal left, right;
  };
  std::vector<Outline> m_outlines;
  Qt::FillRule m_rule;
};

// A layer drawn by paint on transparent, blurred, then laid on target at
// offset. Only the part around area (what paint covers) that the blur can
// reach is made: a wide margin costs no time where nothing is drawn.
template <class Paint>
void DrawBlurred(QPainter& target, QSize size, const QRectF& area, int radius, QPointF offset,
                 const CStripPainter& strips, qreal penReach, Paint paint) {
  const int reach = 3 * radius + 2;
  const QRect box = area.toAlignedRect().adjusted(-reach, -reach, reach, reach) & QRect(QPoint(0, 0), size);
  if (box.isEmpty()) return;
  QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  strips.Paint(layer, box.topLeft(), penReach, paint);
  BoxBlur(layer, radius);
  target.drawImage(offset + QPointF(box.topLeft()), layer);
}

bool HasOutline1(int effect) { return effect != WORDART_NO_OUTLINE && effect != WORDART_GLOW; }
bool HasOutline2(int effect) {
  return effect == WORDART_DOUBLE_OUTLINE || effect == WORDART_GLOW_DOUBLE_OUTLINE;
}
bool HasGlow(int effect) {
  return effect == WORDART_GLOW || effect == WORDART_GLOW_OUTLINE || effect == WORDART_GLOW_DOUBLE_OUTLINE;
}

// The sides of extruded text: the path filled in side at every offset
// (d, d), d = 1..depth, the deepest first, as one layer. The path's coverage
// is drawn once; each pixel then takes the copies along its diagonal that
// reach it. Copies of one colour laid one over another leave 1 - prod(1 - a)
// of it, so a window of the diagonal sums log(1 - a) (whole copies counted
// apart), in fixed point, so adding a row and taking one away is exact.
// Premultiplied: an opaque colour at alpha a (0..255) over d.
PIXEL_LOOP QRgb Over(QRgb d, int r, int g, int b, int a) {
  auto over = [a](int s, int t) { return (s * a + t * (255 - a) + 127) / 255; };
  return qRgba(over(r, qRed(d)), over(g, qGreen(d)), over(b, qBlue(d)), over(255, qAlpha(d)));
}

// How much of each pixel the path covers (antialiased, as a fill draws it),
// over the path's box within bounds; *at is where the box lies.
QImage PathCoverage(const QPainterPath& path, const CStripPainter& strips, const QRect& bounds, QPoint* at) {
  const QRect area = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & bounds;
  *at = area.topLeft();
  if (area.isEmpty()) return QImage();
  QImage cover(area.size(), QImage::Format_Alpha8);
  cover.fill(0);
  strips.Paint(cover, area.topLeft(), 0, [](QPainter& p, const QPainterPath& part) {
    p.fillPath(part, QColor(0, 0, 0));
  });
  return cover;
}

// The path filled in colour from its coverage: what a fill would draw,
// without rasterising a long text a second time.
PIXEL_LOOP void FillCoverage(QImage& img, const QImage& cover, QPoint at, const QColor& colour) {
  const QRgb c = colour.rgb();
  const int alpha = colour.alpha();
  for (int y = 0; y < cover.height(); ++y) {
    const uchar* a = cover.constScanLine(y);
    QRgb* dst = reinterpret_cast<QRgb*>(img.scanLine(at.y() + y)) + at.x();
    for (int x = 0; x < cover.width(); ++x)
      if (a[x]) dst[x] = Over(dst[x], qRed(c), qGreen(c), qBlue(c), (a[x] * alpha + 127) / 255);
  }
}

// Adds (sign 1) or takes away (-1) a row of the coverage to the running sums
// of its diagonals, diagonal x - row + height - 1 for pixel x.
PIXEL_LOOP void TakeCoverageRow(const uchar* c, int width, ptrdiff_t first, int sign, const int64_t* logOf,
                                const bool* whole, int64_t* sum, int32_t* wholeCount) {
  for (int x = 0; x < width; ++x) {
    if (!c[x]) continue;
    if (whole[c[x]]) wholeCount[first + x] += sign;
    else sum[first + x] += sign * logOf[c[x]];
  }
}

PIXEL_LOOP void DrawExtrusion(QImage& img, const QImage& cover, QPoint at, int depth, const QColor& side) {
  if (cover.isNull() || depth <= 0 || side.alpha() == 0) return;
  const QRect area(at, cover.size());
  // log(1 - alpha * a) for each coverage a, 2^32 a unit; a copy that covers
  // a pixel whole leaves nothing of what lies under it.
  const double alpha = side.alphaF();
  int64_t logOf[256];
  bool whole[256];
  for (int a = 0; a < 256; ++a) {
    const double keep = 1 - alpha * a / 255.0;
    whole[a] = keep <= 0.5 / 255;
    logOf[a] = whole[a] ? 0 : int64_t(std::llround(std::log(keep) * 4294967296.0));
  }
  const int aw = area.width(), ah = area.height(), ax = area.left(), ay = area.top();
  // One running sum per diagonal x - y of the coverage picture.
  const long diagonals = long(aw) + ah - 1;
  std::vector<int64_t> sums(size_t(diagonals), 0);
  std::vector<int32_t> wholeCounts(sums.size(), 0);
  int64_t* const sum = sums.data();
  int32_t* const wholeCount = wholeCounts.data();
  auto take = [&](int row, int sign) {
    TakeCoverageRow(cover.constScanLine(row), aw, ptrdiff_t(ah) - 1 - row, sign, logOf, whole, sum, wholeCount);
  };
  const QRgb sideRgb = side.rgb();
  const int sr = qRed(sideRgb), sg = qGreen(sideRgb), sb = qBlue(sideRgb);
  const int lastRow = std::min(img.height() - 1, ay + ah - 1 + depth);
  for (int y = ay + 1; y <= lastRow; ++y) {
    // Rows y - depth .. y - 1 of the coverage reach row y.
    const int in = y - 1 - ay, out = y - 1 - depth - ay;
    if (in < ah) take(in, 1);
    if (out >= 0) take(out, -1);
    QRgb* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
    // The diagonal of (x, y) in the coverage picture's coordinates is
    // k = x - ax - (y - ay) + ah - 1; only the pixels whose k is one of them.
    const long shift = long(ah) - 1 - (y - ay) - ax;
    const long x0 = std::max<long>(ax + 1, -shift), x1 = std::min<long>(img.width() - 1, ax + aw - 1 + depth);
    const long x1k = std::min<long>(x1, diagonals - 1 - shift);
    for (long x = x0; x <= x1k; ++x) {
      const long k = x + shift;
      double m;
      if (wholeCount[k] > 0) m = 1;
      else if (sum[k] == 0) continue;
      else m = 1 - std::exp(double(sum[k]) / 4294967296.0);
      const int a = int(std::lround(m * 255));
      if (a > 0) dst[x] = Over(dst[x], sr, sg, sb, a);
    }
  }
}

int ExtrudeDepth(const CWordArtInfo& w) {
  return w.m_bExtrudedText ? std::max(3, std::abs(int(w.m_lfFont.lfHeight)) / 12) : 0;
}

}  // namespace

CWordArtInfo::CWordArtInfo()
    : m_crFirst(0, 0, 0),
      m_crText(0, 0, 0),
      m_crGradient(255, 0, 0),
      m_crOutline1(255, 255, 255),
      m_crOutline2(255, 0, 0),
      m_crShadow(0, 0, 0) {
  std::memset(&m_lfFont, 0, sizeof(m_lfFont));
  m_lfFont.lfHeight = -48;
  m_lfFont.lfWeight = 400;
  m_lfFont.lfQuality = 2;
  SetFaceName(u"Arial");
}

void CWordArtInfo::SetFaceName(const WCHAR* face) {
  std::memset(m_lfFont.lfFaceName, 0, sizeof(m_lfFont.lfFaceName));
  StrCopyNW(m_lfFont.lfFaceName, face, LF_FACESIZE);
}

bool CWordArtInfo::operator==(const CWordArtInfo& o) const {
  return m_crFirst == o.m_crFirst && m_crText == o.m_crText && m_crGradient == o.m_crGradient &&
         m_crOutline1 == o.m_crOutline1 && m_crOutline2 == o.m_crOutline2 && m_nTextEffect == o.m_nTextEffect &&
         m_nReserved1 == o.m_nReserved1 && m_strText == o.m_strText && m_strName == o.m_strName &&
         m_byReserved1 == o.m_byReserved1 && m_nOutlineAlpha1 == o.m_nOutlineAlpha1 &&
         m_nOutlineAlpha2 == o.m_nOutlineAlpha2 && m_nOutlineThickness1 == o.m_nOutlineThickness1 &&
         m_nOutlineThickness2 == o.m_nOutlineThickness2 && std::memcmp(&m_lfFont, &o.m_lfFont, sizeof(m_lfFont)) == 0 &&
         m_nShadowX == o.m_nShadowX && m_nShadowY == o.m_nShadowY && m_nShadowAlpha == o.m_nShadowAlpha &&
         m_bEnableShadow == o.m_bEnableShadow && m_crShadow == o.m_crShadow &&
         m_nShadowThickness == o.m_nShadowThickness && m_byReserved2 == o.m_byReserved2 &&
         m_bTextGradient == o.m_bTextGradient && std::memcmp(m_byReserved3, o.m_byReserved3, 3) == 0 &&
         m_bExtrudedText == o.m_bExtrudedText && std::memcmp(m_nReserved2, o.m_nReserved2, sizeof(m_nReserved2)) == 0 &&
         m_nReserved3 == o.m_nReserved3 && m_byReserved4 == o.m_byReserved4;
}

TStringW CWordArtInfo::GetDrawText() const {
  QString t = ToQ(m_strText);
  const QDate today = QDate::currentDate();
  t.replace(QLatin1String("[date]"), today.toString(Qt::ISODate));
  t.replace(QLatin1String("[month]"), today.toString(QStringLiteral("MMMM yyyy")));
  return TStringW(reinterpret_cast<const WCHAR*>(t.utf16()));
}

SIZE CWordArtInfo::GetTextSize(const WCHAR* text) const {
  const QString t = text ? QString::fromUtf16(text) : ToQ(GetDrawText());
  if (t.isEmpty()) return SIZE{0, 0};
  QFontMetricsF fm(WordArtFont(m_lfFont));
  const QStringList lines = SplitLines(t);
  qreal w = 0;
  for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
  return SIZE{LONG(std::ceil(w)), LONG(std::ceil(fm.height() * lines.size()))};
}

void CWordArtInfo::ClampToLimits() {
  for (int32_t* t : {&m_nOutlineThickness1, &m_nOutlineThickness2, &m_nShadowThickness})
    *t = std::clamp<int32_t>(*t, 0, kMaxThickness);
  m_nShadowX = std::clamp<int32_t>(m_nShadowX, -kMaxShadowOffset, kMaxShadowOffset);
  m_nShadowY = std::clamp<int32_t>(m_nShadowY, -kMaxShadowOffset, kMaxShadowOffset);
  m_nShadowAlpha = std::min<uint32_t>(m_nShadowAlpha, 255);
  m_lfFont.lfHeight = std::clamp<LONG>(m_lfFont.lfHeight, -kMaxFontHeight, kMaxFontHeight);
  m_lfFont.lfWidth = std::clamp<LONG>(m_lfFont.lfWidth, -kMaxFontHeight, kMaxFontHeight);
}

int CWordArtInfo::GetEffectPadding() const {
  CWordArtInfo held(*this);
  held.ClampToLimits();
  if (held != *this) return held.GetEffectPadding();
  const int t1 = std::max(0, int(m_nOutlineThickness1)), t2 = std::max(0, int(m_nOutlineThickness2));
  int pad = 2;
  if (HasOutline1(m_nTextEffect)) pad = std::max(pad, t1 + 2);
  if (HasOutline2(m_nTextEffect)) pad = std::max(pad, t1 + t2 + 2);
  if (HasGlow(m_nTextEffect)) pad = std::max(pad, 3 * t1 + 2);
  if (m_bEnableShadow) {
    const int blur = 3 * std::max(0, int(m_nShadowThickness));
    pad = std::max(pad, std::max(std::abs(int(m_nShadowX)), std::abs(int(m_nShadowY))) + blur + 2);
  }
  return std::min(pad + ExtrudeDepth(*this), int(kMaxEffectPadding));
}

bool CWordArtInfo::DrawEffectText(CKXImage& out, bool bTransparent) const {
  CWordArtInfo held(*this);
  held.ClampToLimits();
  if (held != *this) return held.DrawEffectText(out, bTransparent);
  const QString text = ToQ(GetDrawText());
  const SIZE ts = GetTextSize(text.utf16() ? reinterpret_cast<const WCHAR*>(text.utf16()) : u"");
  if (ts.cx <= 0 || ts.cy <= 0) return false;
  const int pad = GetEffectPadding();
  const int64_t cx = int64_t(ts.cx) + 2 * pad, cy = int64_t(ts.cy) + 2 * pad;
  if (cx > 65535 || cy > 65535 || cx * cy > kMaxDrawPixels) return false;
  const QSize size{int(cx), int(cy)};

  const QFont font = WordArtFont(m_lfFont);
  QFontMetricsF fm(font);
  QPainterPath path;
  const QStringList lines = SplitLines(text);
  for (int i = 0; i < lines.size(); ++i) path.addText(pad, pad + fm.ascent() + i * fm.height(), font, lines[i]);
  const QRectF box(pad, pad, ts.cx, ts.cy);
  const int effect = m_nTextEffect;
  const qreal t1 = std::max(0, int(m_nOutlineThickness1)), t2 = std::max(0, int(m_nOutlineThickness2));

  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(bTransparent ? QColor(Qt::transparent) : QColor(Qt::white));
  const CStripPainter strips(path);
  auto fill = [](const QBrush& brush) {
    return [brush](QPainter& q, const QPainterPath& part) { q.fillPath(part, brush); };
  };
  auto stroke = [&](const QBrush& brush, qreal width) {
    strips.Paint(img, QPoint(0, 0), width / 2,
                 [&](QPainter& q, const QPainterPath& part) { q.strokePath(part, RoundPen(brush, width)); });
  };
  // Extruded text has its coverage drawn once, for the sides and the face.
  QImage cover;
  QPoint at;
  if (const int depth = ExtrudeDepth(*this)) {
    cover = PathCoverage(path, strips, img.rect(), &at);
    DrawExtrusion(img, cover, at, depth, m_crText.darker(160));
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  if (m_bEnableShadow) {
    const QColor c = WithAlpha(m_crShadow, int(std::min<uint32_t>(m_nShadowAlpha, 255)));
    DrawBlurred(p, size, path.boundingRect(), std::max(0, int(m_nShadowThickness)), QPointF(m_nShadowX, m_nShadowY),
                strips, 0, fill(c));
  }
  if (HasGlow(effect) && t1 > 0) {
    const QColor c = WithAlpha(m_crOutline1, m_nOutlineAlpha1);
    DrawBlurred(p, size, path.boundingRect().adjusted(-t1 - 1, -t1 - 1, t1 + 1, t1 + 1), int(t1), QPointF(0, 0),
                strips, t1, [&](QPainter& q, const QPainterPath& part) {
      q.strokePath(part, RoundPen(c, 2 * t1));
      q.fillPath(part, c);
    });
  }
  // The blurred layers are laid on; the rest is painted on the picture itself.
  p.end();
  if (HasOutline2(effect) && t1 + t2 > 0) stroke(WithAlpha(m_crOutline2, m_nOutlineAlpha2), 2 * (t1 + t2));
  if (HasOutline1(effect) && effect != WORDART_GRADIENT_OUTLINE && t1 > 0)
    stroke(WithAlpha(m_crOutline1, m_nOutlineAlpha1), 2 * t1);
  if (effect == WORDART_GRADIENT_OUTLINE && t1 > 0) {
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, WithAlpha(m_crOutline1, m_nOutlineAlpha1));
    g.setColorAt(1, WithAlpha(m_crOutline2, m_nOutlineAlpha2));
    stroke(g, 2 * t1);
  }
  if (m_bTextGradient) {
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, m_crText);
    g.setColorAt(1, m_crGradient);
    strips.Paint(img, QPoint(0, 0), 0, fill(g));
  } else if (cover.isNull()) {
    strips.Paint(img, QPoint(0, 0), 0, fill(m_crText));
  }
  if (!m_bTextGradient && !cover.isNull()) FillCoverage(img, cover, at, m_crText);
  img.convertTo(QImage::Format_ARGB32);  // in place: no third copy of a large drawing
  return out.CreateFromQImage(img);
}

namespace {

void PutColor(slim::XmlNode* n, const WCHAR* name, const QColor& c) { n->setAttribute(name, unsigned(c.rgba())); }
QColor GetColor(const slim::XmlNode* n, const WCHAR* name, const QColor& def) {
  return QColor::fromRgba(QRgb(uint32_t(n->readAttributeAsInt64(name, def.rgba()))));
}
void PutU(slim::XmlNode* n, const WCHAR* name, uint32_t v) { n->setAttribute(name, unsigned(v)); }
uint32_t GetU(const slim::XmlNode* n, const WCHAR* name, uint32_t def) {
  return uint32_t(n->readAttributeAsInt64(name, def));
}

}  // namespace

void CWordArtInfo::SaveToXml(slim::XmlNode* n) const {
  PutColor(n, u"FirstColor", m_crFirst);
  PutColor(n, u"TextColor", m_crText);
  PutColor(n, u"GradientColor", m_crGradient);
  PutColor(n, u"OutlineColor1", m_crOutline1);
  PutColor(n, u"OutlineColor2", m_crOutline2);
  n->setAttribute(u"TextEffect", int(m_nTextEffect));
  PutU(n, u"Value1", m_nReserved1);
  n->setAttribute(u"Text", m_strText.c_str());
  n->setAttribute(u"Name", m_strName.c_str());
  PutU(n, u"Byte1", m_byReserved1);
  PutU(n, u"OutlineAlpha1", m_nOutlineAlpha1);
  PutU(n, u"OutlineAlpha2", m_nOutlineAlpha2);
  n->setAttribute(u"OutlineThickness1", int(m_nOutlineThickness1));
  n->setAttribute(u"OutlineThickness2", int(m_nOutlineThickness2));
  const LOGFONTW& f = m_lfFont;
  const int fontInts[] = {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight};
  const WCHAR* intNames[] = {u"FontHeight", u"FontWidth", u"FontEscapement", u"FontOrientation", u"FontWeight"};
  for (int i = 0; i < 5; ++i) n->setAttribute(intNames[i], fontInts[i]);
  const BYTE fontBytes[] = {f.lfItalic,       f.lfUnderline,     f.lfStrikeOut, f.lfCharSet,
                            f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,   f.lfPitchAndFamily};
  const WCHAR* byteNames[] = {u"FontItalic", u"FontUnderline", u"FontStrikeOut", u"FontCharSet",
                              u"FontOutPrecision", u"FontClipPrecision", u"FontQuality", u"FontPitchAndFamily"};
  for (int i = 0; i < 8; ++i) PutU(n, byteNames[i], fontBytes[i]);
  n->setAttribute(u"FontFace", f.lfFaceName);
  n->setAttribute(u"ShadowX", int(m_nShadowX));
  n->setAttribute(u"ShadowY", int(m_nShadowY));
  PutU(n, u"ShadowAlpha", m_nShadowAlpha);
  PutU(n, u"bEnableShadow", m_bEnableShadow);
  PutColor(n, u"ShadowColor", m_crShadow);
  n->setAttribute(u"ShadowThickness", int(m_nShadowThickness));
  PutU(n, u"Byte2", m_byReserved2);
  PutU(n, u"bTextGradient", m_bTextGradient);
  PutU(n, u"Byte3", m_byReserved3[0] | m_byReserved3[1] << 8 | m_byReserved3[2] << 16);
  PutU(n, u"ExtrudedText", m_bExtrudedText);
  PutU(n, u"Value2", m_nReserved2[0]);
  PutU(n, u"Value3", m_nReserved2[1]);
  PutU(n, u"Value4", m_nReserved2[2]);
  PutU(n, u"Value5", m_nReserved3);
  PutU(n, u"Byte4", m_byReserved4);
}

bool CWordArtInfo::LoadFromXml(const slim::XmlNode* n) {
  if (!n) return false;
  CWordArtInfo w;  // defaults for what is missing
  w.m_crFirst = GetColor(n, u"FirstColor", m_crFirst);
  w.m_crText = GetColor(n, u"TextColor", m_crText);
  w.m_crGradient = GetColor(n, u"GradientColor", m_crGradient);
  w.m_crOutline1 = GetColor(n, u"OutlineColor1", m_crOutline1);
  w.m_crOutline2 = GetColor(n, u"OutlineColor2", m_crOutline2);
  w.m_nTextEffect = n->readAttributeAsInt(u"TextEffect", m_nTextEffect);
  w.m_nReserved1 = GetU(n, u"Value1", m_nReserved1);
  w.m_strText = n->readAttributeAsString(u"Text", m_strText.c_str());
  w.m_strName = n->readAttributeAsString(u"Name", m_strName.c_str());
  w.m_byReserved1 = BYTE(GetU(n, u"Byte1", m_byReserved1));
  w.m_nOutlineAlpha1 = BYTE(std::min<uint32_t>(255, GetU(n, u"OutlineAlpha1", m_nOutlineAlpha1)));
  w.m_nOutlineAlpha2 = BYTE(std::min<uint32_t>(255, GetU(n, u"OutlineAlpha2", m_nOutlineAlpha2)));
  w.m_nOutlineThickness1 = n->readAttributeAsInt(u"OutlineThickness1", m_nOutlineThickness1);
  w.m_nOutlineThickness2 = n->readAttributeAsInt(u"OutlineThickness2", m_nOutlineThickness2);
  LOGFONTW& f = w.m_lfFont;
  f = m_lfFont;
  LONG* fontInts[] = {&f.lfHeight, &f.lfWidth, &f.lfEscapement, &f.lfOrientation, &f.lfWeight};
  const WCHAR* intNames[] = {u"FontHeight", u"FontWidth", u"FontEscapement", u"FontOrientation", u"FontWeight"};
  for (int i = 0; i < 5; ++i) *fontInts[i] = n->readAttributeAsInt(intNames[i], *fontInts[i]);
  BYTE* fontBytes[] = {&f.lfItalic,       &f.lfUnderline,     &f.lfStrikeOut, &f.lfCharSet,
                       &f.lfOutPrecision, &f.lfClipPrecision, &f.lfQuality,   &f.lfPitchAndFamily};
  const WCHAR* byteNames[] = {u"FontItalic", u"FontUnderline", u"FontStrikeOut", u"FontCharSet",
                              u"FontOutPrecision", u"FontClipPrecision", u"FontQuality", u"FontPitchAndFamily"};
  for (int i = 0; i < 8; ++i) *fontBytes[i] = BYTE(GetU(n, byteNames[i], *fontBytes[i]));
  if (n->hasAttribute(u"FontFace")) w.SetFaceName(n->readAttributeAsString(u"FontFace", u""));
  w.m_nShadowX = n->readAttributeAsInt(u"ShadowX", m_nShadowX);
  w.m_nShadowY = n->readAttributeAsInt(u"ShadowY", m_nShadowY);
  w.m_nShadowAlpha = std::min<uint32_t>(255, GetU(n, u"ShadowAlpha", m_nShadowAlpha));
  w.m_bEnableShadow = BYTE(GetU(n, u"bEnableShadow", m_bEnableShadow));
  w.m_crShadow = GetColor(n, u"ShadowColor", m_crShadow);
  w.m_nShadowThickness = n->readAttributeAsInt(u"ShadowThickness", m_nShadowThickness);
  w.m_byReserved2 = BYTE(GetU(n, u"Byte2", m_byReserved2));
  w.m_bTextGradient = BYTE(GetU(n, u"bTextGradient", m_bTextGradient));
  const uint32_t b3 = GetU(n, u"Byte3", m_byReserved3[0] | m_byReserved3[1] << 8 | m_byReserved3[2] << 16);
  for (int i = 0; i < 3; ++i) w.m_byReserved3[i] = BYTE(b3 >> (8 * i));
  w.m_bExtrudedText = BYTE(GetU(n, u"ExtrudedText", m_bExtrudedText));
  w.m_nReserved2[0] = GetU(n, u"Value2", m_nReserved2[0]);
  w.m_nReserved2[1] = GetU(n, u"Value3", m_nReserved2[1]);
  w.m_nReserved2[2] = GetU(n, u"Value4", m_nReserved2[2]);
  w.m_nReserved3 = GetU(n, u"Value5", m_nReserved3);
  w.m_byReserved4 = BYTE(GetU(n, u"Byte4", m_byReserved4));
  w.ClampToLimits();
  *this = w;
  return true;
}

const CWordArtInfo* GetLayerWordArt(const CLayerInfo* l) {
  const auto* rec = l ? dynamic_cast<const CWordArtRecord*>(l->GetRecord()) : nullptr;
  return rec ? &rec->Info() : nullptr;
}
