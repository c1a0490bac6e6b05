/*
 * Draws and drives two level widgets and counts the histograms for the level and curve widgets.
 * CRZHistogramWnd counts its picture in one paint and draws it in the next; when interactive, a
 * mouse press or move goes to MoveSlider, which shifts the nearest slider, repaints and emits
 * mouseMoveLine so that the owner can read the new levels. CRZGrayLevelWnd works the same way with
 * two sliders over a colour gradient. Painting and dragging share one scale, the width inside the
 * margins divided by 256.
 */
#include "core/widgets/rzhistogramwnd.h"

#include "core/widgets/histogram_counts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kximage/ximage.h"

namespace {
constexpr int kMidSteps = 989;

// Levels above 255 (and below 0, as an unsigned value would be) become 255.
int32_t LimitLevel(int v) { return (v < 0 || v > 255) ? 255 : v; }

// Takes off the fixed 14 pixels that the sliders are drawn to the right. With width 284 and margin
// 14 a level is 1 pixel wide: mouse x 114 gives 100, while 280 is held at 270 and gives 256, which
// LimitLevel turns into 255.
int ClampedX(int x, int margin, int width) { return std::min(std::max(x, margin), width - margin) - 14; }

// The slider triangle: apex (x, bottom - 14), base from x - 14 to x + 14 at bottom.
void DrawLevelSlider(QPainter& painter, int x, int bottom, const QColor& fill) {
  QPainterPath path;
  path.moveTo(x, bottom - 14);
  path.lineTo(x - 14, bottom);
  path.lineTo(x + 14, bottom);
  path.closeSubpath();
  painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(fill);
  painter.drawPath(path);
}
}  // namespace

bool ComputeHistogramCounts(const CxImage* image, int32_t* r, int32_t* g, int32_t* b, int32_t* k, int32_t& max) {
  if (!image || !image->IsValid()) return false;
  // Counted into arrays of long first, because long and int32_t differ in size on some platforms.
  long lr[256] = {}, lg[256] = {}, lb[256] = {}, lk[256] = {};
  long mx = image->Histogram(lr, lg, lb, lk, 0);
  for (int i = 0; i < 256; ++i) {
    r[i] = static_cast<int32_t>(lr[i]);
    g[i] = static_cast<int32_t>(lg[i]);
    b[i] = static_cast<int32_t>(lb[i]);
    k[i] = static_cast<int32_t>(lk[i]);
  }
  max = static_cast<int32_t>(mx);
  return true;
}

// ---- CRZHistogramWnd

CRZHistogramWnd::CRZHistogramWnd(QWidget* parent) : QWidget(parent) {}

void CRZHistogramWnd::Init() {
  switch (m_nChannel) {
    case 0:
      m_bShowRed = m_bShowGreen = m_bShowBlue = true;
      m_clrRed = m_clrGreen = m_clrBlue = QColor(0, 0, 0);
      break;
    case 1:
      m_bShowRed = true;
      m_bShowGreen = m_bShowBlue = false;
      m_clrRed = QColor(255, 0, 0);
      break;
    case 2:
      m_bShowGreen = true;
      m_bShowRed = m_bShowBlue = false;
      m_clrGreen = QColor(0, 255, 0);
      break;
    case 3:
      m_bShowBlue = true;
      m_bShowRed = m_bShowGreen = false;
      m_clrBlue = QColor(0, 0, 255);
      break;
    default:
      break;
  }
}

// Falls exponentially, so equal steps divide the value by equal factors: position 247, a quarter
// of the way, gives about 3.16.
float CRZHistogramWnd::MidtonesAt(int p) {
  float e = static_cast<float>(std::pow(M_E, (46.04 - p * 46.04 / kMidSteps) / 10.0));
  return static_cast<float>(e / 10.0);
}

float CRZHistogramWnd::GetMidtones() const { return MidtonesAt(m_nMidPos); }

void CRZHistogramWnd::SetPos(int pos) {
  // A position out of range is ignored, not clamped. The range starts as 0 to 0, so SetRange has
  // to come before any position other than 0.
  if (pos < m_nRangeMin || pos > m_nRangeMax) return;
  m_nMidPos = pos;
  update();
}

void CRZHistogramWnd::SetRange(int a, int b) {
  m_nRangeMin = std::min(a, b);
  m_nRangeMax = std::max(a, b);
}

float CRZHistogramWnd::GetScaleHistogramWidth() const {
  return static_cast<float>(width() - 2 * m_nMargin) * 0.00390625f;
}

float CRZHistogramWnd::GetScaleMidtonesWidth() const {
  // Pixels per midtone step: zero when black and white meet, negative when black lies above white.
  return (m_nWhite - m_nBlack) * GetScaleHistogramWidth() / kMidSteps;
}

void CRZHistogramWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRect all(0, 0, width(), height());
  p.fillRect(all, Qt::white);
  if (m_nHistogramMax == 0) {
    if (ComputeHistogramCounts(m_pImage, m_nRed, m_nGreen, m_nBlue, m_nGray, m_nHistogramMax) && m_nHistogramMax)
      update();
    return;
  }
  const float w = GetScaleHistogramWidth();
  const float bottom = static_cast<float>(all.bottom()), top = static_cast<float>(all.top());
  const float base = bottom - 2 * m_nMargin;
  const float scale = (bottom - 2 * m_nMargin - top) / static_cast<float>(m_nHistogramMax);
  auto area = [&](const int32_t* counts, const QColor& color) {
    auto y = [&](int i) { return static_cast<float>(m_nMargin + static_cast<int>(base - counts[i] * scale)); };
    QPainterPath path;
    path.moveTo(m_nMargin, y(0));
    for (int i = 0; i < 256; ++i) {
      float cx = m_nMargin + i * w + w / 2;
      // Both control points sit at the bin's centre and at its height, so the outline leaves the
      // previous bin's height and arrives at the right edge running level.
      path.cubicTo(cx, y(i), cx, y(i), m_nMargin + i * w + w, y(i));
    }
    path.lineTo(m_nMargin + 256 * w, bottom - m_nMargin);
    path.lineTo(m_nMargin + w, bottom - m_nMargin);
    path.lineTo(m_nMargin, y(0));
    p.fillPath(path, color);
  };
  if (m_bShowRed) area(m_nRed, m_clrRed);
  if (m_bShowGreen) area(m_nGreen, m_clrGreen);
  if (m_bShowBlue) area(m_nBlue, m_clrBlue);
  if (m_nShowGray) area(m_nGray, m_clrGray);
  if (!m_bInteractive) return;
  const int b = all.bottom();
  DrawLevelSlider(p, static_cast<int>(m_nBlack * w + 14), b, Qt::black);
  DrawLevelSlider(p, static_cast<int>(m_nWhite * w + 14), b, Qt::white);
  // The midtone slider rides between the other two: with black 0, white 255 and w = 1, position
  // 494 puts it at 127 + 14 = 141. Moving black or white moves it too, with m_nMidPos unchanged.
  DrawLevelSlider(p, static_cast<int>(((m_nWhite - m_nBlack) * w / kMidSteps) * m_nMidPos + m_nBlack * w + 14), b,
                  QColor(128, 128, 128));
}

void CRZHistogramWnd::MoveSlider(int mouseX) {
  const float w = GetScaleHistogramWidth();
  const float step = GetScaleMidtonesWidth();
  const int x = ClampedX(mouseX, m_nMargin, width());
  const int blackX = static_cast<int>(m_nBlack * w);
  const int dBlack = std::abs(blackX - x);
  const int dWhite = std::abs(static_cast<int>(m_nWhite * w) - x);
  const int dMid = std::abs(static_cast<int>(step * m_nMidPos + blackX) - x);
  if (dBlack < dWhite && dBlack < dMid) {
    m_nBlack = LimitLevel(static_cast<int>(x / w));
  } else if (dWhite < dBlack && dWhite < dMid) {
    m_nWhite = LimitLevel(static_cast<int>(x / w));
  } else {
    // A tie for the nearest slider lands here too, so a midtone slider lying on another one is the
    // one that moves. The zero check avoids a division when black equals white.
    int pos = step != 0 ? static_cast<int>((x - blackX) / step) : 0;
    m_nMidPos = std::min(std::max(pos, 0), kMidSteps);
    m_fMidtones = MidtonesAt(m_nMidPos);
  }
  update();
  emit mouseMoveLine();
}

void CRZHistogramWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_bInteractive) return;
  MoveSlider(event->pos().x());
}

void CRZHistogramWnd::mouseMoveEvent(QMouseEvent* event) {
  if (!m_bInteractive) return;
  // The nearest slider is chosen again on each move; nothing remembers which one the press took.
  MoveSlider(event->pos().x());
}

// ---- CRZGrayLevelWnd

CRZGrayLevelWnd::CRZGrayLevelWnd(QWidget* parent) : QWidget(parent) {}

float CRZGrayLevelWnd::GetScaleHistogramWidth() const {
  return static_cast<float>(width() - 2 * m_nMargin) * 0.00390625f;
}

void CRZGrayLevelWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QRect all(0, 0, width(), height());
  p.fillRect(all, Qt::white);
  const int W = width() - 2 * m_nMargin;
  auto channel = [](uint32_t c, int shift) { return static_cast<double>((c >> shift) & 0xFF); };
  for (int i = 0; i < W; ++i) {
    // t stays below 1, so the last column falls just short of m_clrEnd. From black to white over
    // 256 columns, column 128 gets 127.
    double t = static_cast<double>(i) / W;
    int r = static_cast<int>(channel(m_clrStart, 0) + (channel(m_clrEnd, 0) - channel(m_clrStart, 0)) * t);
    int g = static_cast<int>(channel(m_clrStart, 8) + (channel(m_clrEnd, 8) - channel(m_clrStart, 8)) * t);
    int b = static_cast<int>(channel(m_clrStart, 16) + (channel(m_clrEnd, 16) - channel(m_clrStart, 16)) * t);
    // Each column is two pixels wide and the next one covers its second pixel; the lowest 14 rows
    // stay free for the sliders.
    p.fillRect(QRect(QPoint(m_nMargin + i, m_nMargin), QPoint(m_nMargin + i + 1, all.bottom() - 14)),
               QColor(r, g, b));
  }
  const float w = GetScaleHistogramWidth();
  DrawLevelSlider(p, static_cast<int>(m_nLow * w + 14), all.bottom(), Qt::black);
  DrawLevelSlider(p, static_cast<int>(m_nHigh * w + 14), all.bottom(), Qt::white);
}

void CRZGrayLevelWnd::MoveSlider(int mouseX) {
  const float w = GetScaleHistogramWidth();
  const int x = ClampedX(mouseX, m_nMargin, width());
  const int dLow = std::abs(static_cast<int>(m_nLow * w) - x);
  const int dHigh = std::abs(static_cast<int>(m_nHigh * w) - x);
  // An equal distance moves neither slider; the widget still repaints and emits.
  if (dLow < dHigh)
    m_nLow = LimitLevel(static_cast<int>(x / w));
  else if (dHigh < dLow)
    m_nHigh = LimitLevel(static_cast<int>(x / w));
  update();
  emit mouseMoveLine();
}

void CRZGrayLevelWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  MoveSlider(event->pos().x());
}

void CRZGrayLevelWnd::mouseMoveEvent(QMouseEvent* event) { MoveSlider(event->pos().x()); }
