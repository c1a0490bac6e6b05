/*
 * Places a picture in the middle of a widget and passes clicks on as signals. paintEvent asks
 * GetFitRect for the place and draws the picture from there.
 */
#include "core/widgets/rzpreviewwnd.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

QRect GetFitRect(int w, int h, const QRect& r, bool bAlwaysScale) {
  QRect result(0, 0, 0, 0);
  const int W = r.right() - r.left(), H = r.bottom() - r.top();
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return result;
  if (bAlwaysScale || W < w || H < h) {
    // A 400 by 200 picture in QRect(0, 0, 101, 101) has 100 by 100 to fill: the scale is min(0.25,
    // 0.5), so it becomes 100 by 50 at (0, 25). A very thin picture keeps at least one pixel.
    double s = std::min(static_cast<double>(W) / w, static_cast<double>(H) / h);
    w = std::max(1, static_cast<int>(w * s));
    h = std::max(1, static_cast<int>(h * s));
  }
  const int left = (W - w) / 2 + r.left(), top = (H - h) / 2 + r.top();
  result.setCoords(left, top, left + w, top + h);
  return result;
}

CRZPreviewWnd::CRZPreviewWnd(QWidget* parent) : QWidget(parent) {}

void CRZPreviewWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit mouseLClicked(event->pos());
}

void CRZPreviewWnd::paintEvent(QPaintEvent*) {
  // Without a 24 or 32 bit picture nothing is drawn, not even the white ground.
  if (!m_image.IsValid32bits() && !m_image.IsValid24bits()) return;
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  QRect fit = GetFitRect(static_cast<int>(m_image.GetWidth()), static_cast<int>(m_image.GetHeight()), rect(), false);
  // Rows top-down, in the picture's own colours.
  p.drawImage(fit.topLeft(), m_image.ToQImage());
}

QDClickLabel::QDClickLabel(QWidget* parent) : QLabel(parent) {}

void QDClickLabel::mouseDoubleClickEvent(QMouseEvent*) { emit SignalLabelClick(); }
