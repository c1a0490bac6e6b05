// CRZCurveWnd: a tone-curve editor over a picture's histograms. The user
// places and drags curve points; GetImageLevel turns the curve into a
// 256-entry level table.
#pragma once

#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <vector>

class CxImage;

// Samples the interpolating cubic B-spline through the knots (both ends pinned).
struct CRZCurveSampler {
  double step = 0.1;
  bool countByX = true;
  std::vector<QPointF> knots;
  std::vector<QPointF> controls;
  std::vector<QPointF> samples;

  // The spline's control points (three knots or more).
  void ComputeControlPoints();
  // Fills the samples; the last knot itself is never one.
  void Sample();
};

class CRZCurveWnd : public QWidget {
  Q_OBJECT
 public:
  explicit CRZCurveWnd(QWidget* parent = nullptr);

  // Histogram flags and colours for the channel; the current size.
  void Init();
  // The level table from the points (identity without points).
  void GetImageLevel();
  float GetScaleHistogramWidth() const;
  void DrawGrid(QPainter* painter, const QRect& r);
  // The drawn curve: through the samples, ending at the last point.
  QPainterPath CurvePath();

  CxImage* m_pImage = nullptr;  // not owned
  std::vector<QPoint> m_points;  // widget pixels, ordered by x
  CRZCurveSampler m_sampler;
  int32_t m_nRed[256] = {};
  int32_t m_nGreen[256] = {};
  int32_t m_nBlue[256] = {};
  int32_t m_nGray[256] = {};
  int32_t m_nHistogramMax = 0;  // 0: not computed yet
  int32_t m_nChannel = 0;       // 0 all, 1 red, 2 green, 3 blue
  uint32_t m_clrRed = 0x808080;  // red in the lowest byte
  uint32_t m_clrGreen = 0x808080;
  uint32_t m_clrBlue = 0x808080;
  bool m_bShowRed = true;
  bool m_bShowGreen = true;
  bool m_bShowBlue = true;
  int32_t m_nShowGray = 0;
  int32_t m_nMargin = 0;
  QSize m_curSize{0, 0};
  int32_t m_nSelected = -1;
  bool m_bDragging = false;
  uint8_t m_level[256];
  QSize m_prevSize{0, 0};

 signals:
  void mouseMoveLine();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};
