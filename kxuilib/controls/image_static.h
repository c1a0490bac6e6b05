// CKXImageStatic: a picture control of dialogs. It shows one picture fitted
// and centred in its window (never enlarged unless asked) over a background
// a subclass may draw; the picture is the control's own copy.
#pragma once

#include <QImage>
#include <QWidget>

#include "kximage/kximage.h"

class CKXImageStatic : public QWidget {
  Q_OBJECT
 public:
  explicit CKXImageStatic(QWidget* parent = nullptr);

  // Copies the picture (null or invalid: shows none).
  void SetImage(const CxImage* image);
  void SetImage(const QImage& image);
  const CKXImage& GetImage() const { return image_; }
  bool HasImage() const { return image_.IsValid(); }
  void ClearImage();
  // Loads a picture file (shrunk to at most the screen's size: a preview);
  // false leaves the control empty. redraw false defers the repaint to the
  // caller (which changes the picture first).
  bool ShowPic(const QString& path, bool redraw = true);
  // A PNG of the program's resources (":/bitmap/<id>.png").
  bool ShowPNGPic(UINT resId, bool redraw = true);
  // The picture to change in place; call UpdateImage after changing it.
  CKXImage& GetImageRef() { return image_; }
  void UpdateImage();
  // Small pictures grow to fill the window when true.
  void SetEnlarge(bool on);
  // Where the picture is drawn (window coordinates); empty without one.
  QRect GetImageRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  // The background under the picture; the base fills the list colour.
  virtual void DrawBackground(QPainter& p, const QRect& rect);

 private:
  CKXImage image_;
  QImage shown_;  // the picture as drawn, made again when it changes
  bool enlarge_ = false;
};
