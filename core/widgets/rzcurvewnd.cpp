/*
 * Edits a tone curve drawn over a picture's histograms. The mouse handlers insert and move
 * m_points and emit mouseMoveLine, and resizeEvent rescales the points with the widget.
 * CRZCurveSampler serves two ends: CurvePath samples the spline about every 5 pixels for drawing,
 * GetImageLevel about once per level for m_level. Nothing here calls GetImageLevel, so m_level
 * keeps its old values until the owner does. The first paint with a valid picture fills the
 * counts, and the next one seeds the two end points.
 */
#include "core/widgets/rzcurvewnd.h"

#include "core/widgets/histogram_counts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "kximage/ximage.h"

namespace {
QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t ColorRef(int r, int g, int b) { return static_cast<uint32_t>(r | (g << 8) | (b << 16)); }
}  // namespace

// Solves for control points b with (b[i-1] + 4 b[i] + b[i+1]) / 6 equal to knot i, while the first
// and last stay on their knots. The system is tridiagonal, so one forward elimination and one back
// substitution are enough.
void CRZCurveSampler::ComputeControlPoints() {
  const size_t n = knots.size();
  controls.clear();
  if (n < 3) return;
  std::vector<QPointF> b(knots);
  if (n == 3) {
    // One unknown, with both known ends moved to the right side: knots at 0, 6, 0 give 36 / 4 = 9,
    // and (0 + 4 * 9 + 0) / 6 is 6 again.
    b[1] = (6.0 * knots[1] - knots[0] - knots[2]) / 4.0;
    controls = b;
    return;
  }
  std::vector<double> d(n, 4.0);
  b[1] = 6.0 * knots[1] - knots[0];
  b[n - 2] = 6.0 * knots[n - 2] - knots[n - 1];
  for (size_t j = 2; j + 3 <= n; ++j) b[j] = 6.0 * knots[j];
  for (size_t i = 2; i <= n - 2; ++i) {
    double m = 1.0 / d[i - 1];
    d[i] -= m;
    b[i] -= m * b[i - 1];
  }
  b[n - 2] /= d[n - 2];
  for (size_t i = n - 3; i >= 1; --i) b[i] = (b[i] - b[i + 1]) / d[i];
  controls = b;
}

void CRZCurveSampler::Sample() {
  samples.clear();
  const size_t n = knots.size();
  if (n == 0) return;
  if (n == 1) {
    samples.push_back(knots[0]);
    return;
  }
  auto count = [this](const QPointF& a, const QPointF& b) {
    double dv = countByX ? b.x() - a.x() : b.y() - a.y();
    // A segment 52 wide with step 5 gets 10 samples, a very short one still gets 1. In the loops t
    // stays below 1, so a knot shared by two segments appears once.
    return std::max(1, std::abs(static_cast<int>(dv / step)));
  };
  if (n == 2) {
    int c = count(knots[0], knots[1]);
    for (int i = 0; i < c; ++i) {
      double t = static_cast<double>(i) / c;
      samples.push_back((1 - t) * knots[0] + t * knots[1]);
    }
    return;
  }
  ComputeControlPoints();
  for (size_t k = 0; k + 1 < n; ++k) {
    const QPointF& p0 = knots[k];
    const QPointF& p3 = knots[k + 1];
    // The Bezier handles of a B-spline segment lie one third and two thirds of the way between its
    // control points; its ends are the knots themselves.
    QPointF c1 = (2.0 * controls[k] + controls[k + 1]) / 3.0;
    QPointF c2 = (controls[k] + 2.0 * controls[k + 1]) / 3.0;
    int c = count(p0, p3);
    for (int j = 0; j < c; ++j) {
      double t = static_cast<double>(j) / c, u = 1 - t;
      samples.push_back(u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p3);
    }
  }
}

CRZCurveWnd::CRZCurveWnd(QWidget* parent) : QWidget(parent) {
  for (int i = 0; i < 256; ++i) m_level[i] = static_cast<uint8_t>(i);
}

void CRZCurveWnd::Init() {
  switch (m_nChannel) {
    case 0:
      m_bShowRed = m_bShowGreen = m_bShowBlue = true;
      m_clrRed = m_clrGreen = m_clrBlue = ColorRef(128, 128, 128);
      break;
    case 1:
      m_bShowRed = true;
      m_bShowGreen = m_bShowBlue = false;
      m_clrRed = ColorRef(128, 50, 50);
      break;
    case 2:
      m_bShowGreen = true;
      m_bShowRed = m_bShowBlue = false;
      m_clrGreen = ColorRef(50, 128, 50);
      break;
    case 3:
      m_bShowBlue = true;
      m_bShowRed = m_bShowGreen = false;
      m_clrBlue = ColorRef(50, 50, 128);
      break;
    default:
      break;
  }
  m_curSize = size();
}

void CRZCurveWnd::GetImageLevel() {
  if (m_points.empty()) {
    for (int i = 0; i < 256; ++i) m_level[i] = static_cast<uint8_t>(i);
    return;
  }
  CRZCurveSampler s;
  s.countByX = true;
  const int w = std::max(1, width()), h = std::max(1, height());
  // Pixels to levels, with y turned upside down: in a widget of 200 by 100 the point (50, 25)
  // becomes 50 * 255 / 200 = 63 and 255 - 63 = 192.
  for (const QPoint& p : m_points) s.knots.push_back(QPointF(p.x() * 255 / w, 255 - (p.y() * 255 / h)));
  const QPointF first = s.knots.front(), last = s.knots.back();
  auto put = [this](int i, int v) {
    // The spline can swing past its knots, so values are clamped before the cast could wrap them.
    if (i >= 0 && i <= 255) m_level[i] = static_cast<uint8_t>(std::min(255, std::max(0, v)));
  };
  for (int i = 0; i < static_cast<int>(first.x()); ++i) put(i, static_cast<int>(first.y()));
  // Levels outside the points stay flat. This loop also covers the last point, which Sample leaves
  // out.
  for (int i = static_cast<int>(last.x()); i <= 255; ++i) put(i, static_cast<int>(last.y()));
  // With step 1 a segment gets one sample per level, so below the sample's index stands for its
  // level.
  s.step = 1.0;
  s.Sample();
  for (size_t j = 0; j < s.samples.size(); ++j)
    put(static_cast<int>(first.x()) + static_cast<int>(j), static_cast<int>(s.samples[j].y()));
}

float CRZCurveWnd::GetScaleHistogramWidth() const {
  return static_cast<float>(width() - 2 * m_nMargin) * 0.00390625f;
}

void CRZCurveWnd::DrawGrid(QPainter* painter, const QRect& r) {
  QPen pen(QColor(192, 192, 192), 1, Qt::DotLine, Qt::RoundCap, Qt::RoundJoin);
  painter->setPen(pen);
  for (int i = 1; i <= 9; ++i) {
    int y = r.top() + i * r.height() / 10;
    painter->drawLine(QPoint(r.left(), y), QPoint(r.right(), y));
    int x = r.left() + i * r.width() / 10;
    painter->drawLine(QPoint(x, r.bottom()), QPoint(x, r.top()));
  }
  painter->drawLine(QPoint(0, r.bottom()), QPoint(r.right(), 0));
}

QPainterPath CRZCurveWnd::CurvePath() {
  m_sampler.knots.clear();
  for (const QPoint& p : m_points) m_sampler.knots.push_back(QPointF(p));
  m_sampler.controls.clear();
  m_sampler.samples.clear();
  m_sampler.step = 5.0;
  m_sampler.Sample();
  QPainterPath path;
  if (m_sampler.samples.empty()) return path;
  path.moveTo(m_sampler.samples.front());
  for (size_t i = 1; i < m_sampler.samples.size(); ++i) path.lineTo(m_sampler.samples[i]);
  path.lineTo(QPointF(m_points.back()));
  return path;
}

void CRZCurveWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRect all(0, 0, width(), height());
  p.fillRect(all, Qt::white);
  DrawGrid(&p, rect());
  // The drawing follows in a second paint once the counts are there. Asking for it only after a
  // nonzero maximum keeps a failed count from repainting forever. The counts are kept, so another
  // picture shows up only after m_nHistogramMax is set back to 0.
  if (m_nHistogramMax == 0) {
    if (ComputeHistogramCounts(m_pImage, m_nRed, m_nGreen, m_nBlue, m_nGray, m_nHistogramMax) && m_nHistogramMax)
      update();
    return;
  }
  const float g = static_cast<float>(width() - 2 * m_nMargin) / 256.0f;
  const float bottom = static_cast<float>(all.bottom()), top = static_cast<float>(all.top());
  const float base = bottom - 2 * m_nMargin;
  const float scale = (bottom - 2 * m_nMargin - top) / static_cast<float>(m_nHistogramMax);
  auto bars = [&](const int32_t* counts, const QColor& color) {
    for (int i = 0; i < 256; ++i) {
      int l = static_cast<int>(m_nMargin + i * g);
      // The largest count reaches top + margin, an empty level ends at bottom - margin. With
      // height 101 and no margin, half the maximum gives 100 - 50 = 50.
      int t = static_cast<int>(base - counts[i] * scale) + m_nMargin;
      int r = static_cast<int>(m_nMargin + i * g + g);
      p.fillRect(QRect(QPoint(l, t), QPoint(r, all.bottom() - m_nMargin)), color);
    }
  };
  if (m_bShowRed) bars(m_nRed, FromColorRef(m_clrRed));
  if (m_bShowGreen) bars(m_nGreen, FromColorRef(m_clrGreen));
  if (m_bShowBlue) bars(m_nBlue, FromColorRef(m_clrBlue));
  if (m_nShowGray) bars(m_nGray, QColor(128, 128, 128));
  if (m_points.empty()) {
    m_points.push_back(QPoint(0, height() - 1));
    m_points.push_back(QPoint(width() - 1, 0));
  }
  p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(CurvePath());
  for (const QPoint& pt : m_points) {
    p.fillRect(QRect(QPoint(pt.x() - 4, pt.y() - 4), QPoint(pt.x() + 4, pt.y() + 4)), Qt::black);
    p.fillRect(QRect(QPoint(pt.x() - 3, pt.y() - 3), QPoint(pt.x() + 3, pt.y() + 3)), QColor(255, 255, 0));
  }
}

void CRZCurveWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint c = event->pos();
  for (size_t i = 1; i < m_points.size(); ++i) {
    // A new point needs more than 20 pixels to both neighbours in x and has to lie higher on the
    // screen than the left one.
    if (c.x() > m_points[i - 1].x() + 20 && c.x() < m_points[i].x() - 20 && c.y() > 0 &&
        c.y() < m_points[i - 1].y()) {
      m_points.insert(m_points.begin() + static_cast<long>(i), c);
      m_bDragging = true;
      m_nSelected = static_cast<int32_t>(i);
      update();
      break;
    }
  }
  // Grabs a point near the press; with several in reach the last one wins. A point just inserted
  // is the only one in reach, since its neighbours are over 20 pixels away.
  const QRect square(c.x() - 20, c.y() - 20, 40, 40);
  for (size_t i = 0; i < m_points.size(); ++i)
    if (square.contains(m_points[i])) {
      m_bDragging = true;
      m_nSelected = static_cast<int32_t>(i);
    }
  emit mouseMoveLine();
}

void CRZCurveWnd::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->pos();
  if (!rect().contains(pos)) return;
  const int n = static_cast<int>(m_points.size());
  if (m_bDragging && m_nSelected >= 0 && m_nSelected < n && n >= 2) {
    const int s = m_nSelected;
    // Inner points keep more than 20 pixels from both neighbours, so m_points stays ordered by x.
    // Coming closer ends the drag of an inner point, whereas an end point just waits until the
    // mouse is back in range.
    if (s > 0 && s < n - 1) {
      if (m_points[s - 1].x() + 20 < pos.x() && pos.x() < m_points[s + 1].x() - 20)
        m_points[s] = pos;
      else
        m_bDragging = false;
    } else if (s == 0) {
      if (pos.x() < m_points[1].x() - 20) m_points[0] = pos;
    } else if (pos.x() > m_points[n - 2].x() + 20) {
      m_points[s] = pos;
    }
  }
  update();
  emit mouseMoveLine();
}

void CRZCurveWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_bDragging = false;
}

void CRZCurveWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_curSize = size();
  // The first resize only records the size. Later ones scale: from width 200 to 300, x = 50
  // becomes 75.
  if (m_curSize != m_prevSize && m_prevSize != QSize(0, 0)) {
    for (QPoint& p : m_points) {
      p.setX(static_cast<int>(static_cast<float>(m_curSize.width()) * p.x() / m_prevSize.width()));
      p.setY(static_cast<int>(static_cast<float>(m_curSize.height()) * p.y() / m_prevSize.height()));
    }
  }
  m_prevSize = m_curSize;
}
