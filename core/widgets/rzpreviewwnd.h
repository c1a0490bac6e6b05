// Small exported widgets: CRZPreviewWnd shows a picture at its own size,
// centred; QDClickLabel reports double clicks; GetFitRect centres a size in a
// rectangle, shrinking it to fit.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include "kximage/kximage.h"

// (w, h) centred in r, measured as r.right() - r.left() by r.bottom() -
// r.top(); shrunk to fit (or always scaled with bAlwaysScale). The result's
// right and bottom are left + w and top + h; (0, 0, 0, 0) for nothing to fit.
QRect GetFitRect(int w, int h, const QRect& r, bool bAlwaysScale);

class CRZPreviewWnd : public QWidget {
  Q_OBJECT
 public:
  explicit CRZPreviewWnd(QWidget* parent = nullptr);

  CKXImage m_image;

 signals:
  void mouseLClicked(const QPoint& pos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

class QDClickLabel : public QLabel {
  Q_OBJECT
 public:
  explicit QDClickLabel(QWidget* parent = nullptr);

 signals:
  void SignalLabelClick();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
