// Picture controls of the effect dialogs: the preview, the tone curve, the
// histogram with input levels, the output grey levels and the hue slider.
// Each tells its owner of the user's changes with WM_HSCROLL (wParam = the
// control's id) and a signal; setters are silent.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <array>
#include <vector>

#include "platform/ui/msg_wnd.h"

constexpr UINT WM_HSCROLL = 0x0114;

// The base of the controls below: the owner told of changes.
class CQVPictureCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit CQVPictureCtrl(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetOwner(qv::CMsgWnd* owner, UINT id) {
    owner_ = owner;
    id_ = id;
  }

 signals:
  void changed();

 protected:
  void NotifyOwner();

 private:
  qv::CMsgWnd* owner_ = nullptr;
  UINT id_ = 0;
};

// Shows a picture fitted into the window, centred, never enlarged.
class CKXPreviewWnd : public CQVPictureCtrl {
  Q_OBJECT
 public:
  explicit CKXPreviewWnd(QWidget* parent = nullptr);
  void SetImage(const QImage& image);
  const QImage& GetImage() const { return image_; }
  // The picture dropped: a new picture starts from an empty preview.
  void Reset();
  void SetNewCursor(Qt::CursorShape shape) { setCursor(shape); }
  // Where the picture is drawn; empty without a picture.
  QRect GetImageRect() const;
  // Picture coordinates of a window point; false outside the picture.
  bool WindowToImage(const QPoint& pt, QPoint* out) const;

 signals:
  void imageClicked(QPoint imagePoint);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QImage image_;
};

// The largest rectangle of size's aspect inside rect, centred; never larger than size.
QRect CalcFitRect(const QSize& size, const QRect& rect);

// A tone curve through control points (input, output in 0…255).
class CQVCurveWnd : public CQVPictureCtrl {
  Q_OBJECT
 public:
  explicit CQVCurveWnd(QWidget* parent = nullptr);
  // Points are sorted by input; equal inputs keep the last. At least two.
  bool SetPoints(const std::vector<QPoint>& points);
  const std::vector<QPoint>& GetPoints() const { return points_; }
  void ResetCurve();
  // The 256 output values of the curve (monotone between the points).
  void GetImageLevel(BYTE levels[256]) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QPoint ToCurve(const QPoint& w) const;
  QPoint ToWindow(const QPoint& c) const;
  std::vector<QPoint> points_;
  int drag_ = -1;
};

// Input levels over a histogram: black, gamma, white.
class CQVHistogramWnd : public CQVPictureCtrl {
  Q_OBJECT
 public:
  explicit CQVHistogramWnd(QWidget* parent = nullptr);
  void SetHistogram(const std::array<uint32_t, 256>& counts);
  // Counts of one channel of image: 0 blue, 1 green, 2 red, 3 luminance.
  static std::array<uint32_t, 256> CountImage(const QImage& image, int channel);
  const std::array<uint32_t, 256>& GetHistogram() const { return counts_; }
  // black < white, gamma 0.1…9.99.
  void SetLevels(int black, double gamma, int white);
  int GetBlack() const { return black_; }
  int GetWhite() const { return white_; }
  double GetGamma() const { return gamma_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent*) override { drag_ = -1; }

 private:
  int XOf(double level) const;
  double LevelOf(int x) const;
  double GammaX() const;
  std::array<uint32_t, 256> counts_{};
  int black_ = 0;
  int white_ = 255;
  double gamma_ = 1.0;
  int drag_ = -1;
};

// Output levels: a grey ramp with a black and a white marker.
class CQVGrayLevelWnd : public CQVPictureCtrl {
  Q_OBJECT
 public:
  explicit CQVGrayLevelWnd(QWidget* parent = nullptr);
  void SetLevels(int black, int white);
  int GetBlack() const { return black_; }
  int GetWhite() const { return white_; }
  int LevelAt(int x) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent*) override { drag_ = -1; }

 private:
  int black_ = 0;
  int white_ = 255;
  int drag_ = -1;
};

// A hue slider 0…359 whose position is a fully saturated colour.
class CQVRGBSliderCtrl : public CQVPictureCtrl {
  Q_OBJECT
 public:
  explicit CQVRGBSliderCtrl(QWidget* parent = nullptr);
  void SetPos(int hue);
  int GetPos() const { return hue_; }
  QColor GetColor() const { return QColor::fromHsv(hue_, 255, 255); }
  // Takes the hue of color (grey keeps the position).
  void SetColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  int HueAt(int x) const;
  int hue_ = 0;
};
