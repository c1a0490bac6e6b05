// List controls of the interface library: a combo box with item data, a
// picker of image-strip pictures, and a round slider for angles.
#pragma once

#include <QComboBox>
#include <QPixmap>
#include <QWidget>

#include "platform/win/wintypes.h"

class CQVComboBox : public QComboBox {
 public:
  explicit CQVComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

  int AddString(const QString& text, DWORD_PTR data = 0);
  int GetCurSel() const { return currentIndex(); }
  // Silent: only the user's choice emits activated. -1 clears; out of range fails.
  int SetCurSel(int index);
  DWORD_PTR GetItemData(int index) const;
  bool SetItemData(int index, DWORD_PTR data);
  // Index of the first item with data, -1 when none.
  int FindItemData(DWORD_PTR data) const;
};

// A drop-down of pictures cut from one strip of equal-width items.
class CImageListPicker : public QComboBox {
 public:
  explicit CImageListPicker(QWidget* parent = nullptr);

  // False when the strip is missing or narrower than one item.
  bool SetImageStrip(const QPixmap& strip, int itemWidth);
  bool SetImageStrip(UINT resId, int itemWidth);
  int GetImageCount() const { return count(); }
  int GetCurSel() const { return currentIndex(); }
  int SetCurSel(int index);
};

// An angle dial: the knob points at the position within the range.
class CRoundSliderCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit CRoundSliderCtrl(QWidget* parent = nullptr);

  void SetRange(int minVal, int maxVal);
  int GetRangeMin() const { return min_; }
  int GetRangeMax() const { return max_; }
  // Silent; clamped to the range.
  void SetPos(int pos);
  int GetPos() const { return pos_; }
  // zeroAngle: where the range's zero points, in degrees counter-clockwise
  // from three o'clock; clockwise: the direction positions grow.
  void SetDialSettings(int zeroAngle, bool clockwise);
  void SetColors(const QColor& dial, const QColor& knob);
  // The position a point of the widget points at.
  int PosFromPoint(const QPoint& p) const;
  QPoint KnobPoint() const;
  QSize sizeHint() const override { return QSize(64, 64); }

 signals:
  void posChanged(int pos);  // while the user drags
  void released(int pos);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void TrackTo(const QPoint& p);
  int min_ = 0;
  int max_ = 359;
  int pos_ = 0;
  int zero_ = 0;
  bool clockwise_ = false;
  bool dragging_ = false;
  QColor dial_;
  QColor knob_;
};
