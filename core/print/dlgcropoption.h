// The print dialog's crop: CDlgCropOption shows one picture in a CRZCropWnd
// with a frame of the printed photo's proportions that the user moves and
// resizes; OK makes it the picture's crop entry.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include "core/rzdialog.h"
#include "kximage/kximage.h"

class QDialogButtonBox;
class QPushButton;

class CRZCropWnd : public QWidget {
  Q_OBJECT
 public:
  explicit CRZCropWnd(QWidget* parent = nullptr);

  // The picture fitted (never enlarged) into the window.
  QRectF PictureRect() const;
  // The largest frame of the photo's proportions inside the picture.
  QRectF LargestFrame() const;
  // Places the frame the first time the window has a size: at the stored
  // margins, else the largest frame. Later calls leave it alone.
  void PlaceFrame();
  // 0..3 the corner handles (top-left, top-right, bottom-right, bottom-left),
  // 4 inside the frame, -1 nothing.
  int HitTest(const QPoint& pt) const;

  CKXImage m_image;
  double m_dPhotoWidth = 0;
  double m_dPhotoHeight = 0;
  QRectF m_rcFrame{0, 0, 0, 0};
  QRectF m_rcFramePress;
  QRectF m_rcPicture;
  QRect m_rcHandles[4];
  QPoint m_ptPress;
  bool m_bDragging = false;
  int m_nGrip = -1;
  double m_dCropLeft = 0;
  double m_dCropTop = 0;
  double m_dCropRight = 0;
  double m_dCropBottom = 0;
  bool m_bCropSet = false;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceHandles();
  // The picture scaled to the picture rectangle, made again when that changes.
  QImage m_shown;
};

class CDlgCropOption : public RZDialog {
  Q_OBJECT
 public:
  explicit CDlgCropOption(QWidget* parent = nullptr);

  CRZCropWnd* m_pCropWnd = nullptr;
  QPushButton* m_BtnReset = nullptr;
  QDialogButtonBox* buttonBox = nullptr;

 public slots:
  void on_m_BtnReset_clicked();
};
