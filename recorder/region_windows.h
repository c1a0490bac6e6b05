// The region picker (a full-screen window over a screenshot in which the
// region is dragged, its coordinates shown) and the region frame CFlashingWnd
// (four corner marks around the recorded region that flash while recording
// and move the region when dragged). Coordinates are screen pixels.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>

#include "platform/win/wintypes.h"
#include "recorder/engine/screen_grab.h"

class CRecordEngine;

// Size of the primary screen in pixels.
QSize PrimaryScreenPixels();

class CRegionPicker : public QWidget {
 public:
  static constexpr QRgb kHatch = 0x000064;       // blue 100
  static constexpr QRgb kLabelInk = 0x246BB9;    // red 36, green 107, blue 185
  explicit CRegionPicker(QWidget* parent = nullptr);

  int ScreenWidth() const { return m_screen.width(); }
  int ScreenHeight() const { return m_screen.height(); }
  // Takes the screenshot, then covers the primary screen.
  void ShowPicker();
  // A non-empty selection that ended with the button's release.
  std::function<void(const RECT&)> onRegion;

  const RECT& Selection() const { return m_sel; }
  const RECT& LastSelection() const { return m_last; }
  bool IsDragging() const { return m_dragging; }
  // "X : %d  Y : %d  W : %d  H : %d" of a rectangle.
  static QString LabelText(const RECT& r);
  // Where the label's text starts for a rectangle, in pixels.
  QPoint LabelOrigin(const RECT& r) const;
  // The screenshot with the selection's band and label as shown now.
  QImage Composed() const;

  // The picker's handling, in screen pixels.
  void Press(QPoint p);
  void MoveTo(QPoint p);
  void Release();
  void Escape();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QPoint ToPixels(QPoint logical) const;
  void EndPick();
  void DrawSelection(QImage& image, const RECT& r) const;

  QSize m_screen;
  QImage m_shot;
  POINT m_anchor{};
  RECT m_sel{};
  RECT m_last{};
  bool m_dragging = false;
};

class CFlashingWnd : public QWidget, public IRegionFrame {
 public:
  CFlashingWnd(CRecordEngine* engine, QSize screenPixels);

  // IRegionFrame, called on the recording thread: the values are kept and
  // the window's own thread applies them.
  void PlaceFrame(LONG left, LONG top, LONG width, LONG height) override;
  void ShowFrame() override;
  void PaintFrame(COLORREF colour) override;

  // On the window's thread.
  void MoveFrame(int dx, int dy);
  RECT Frame() const { return m_frame; }
  COLORREF Colour() const { return m_colour; }
  // The four corner marks around an inclusive frame rectangle, in screen pixels.
  static QRegion MarksRegion(const RECT& frame);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void ApplyFrame(const RECT& frame);

  CRecordEngine* m_engine;
  QSize m_screen;
  RECT m_frame{};
  std::atomic<COLORREF> m_colour{kFrameIdle};
  std::atomic<bool> m_paintPosted{false};
  std::mutex m_placeLock;
  RECT m_placed{};
  bool m_dragging = false;
  QPoint m_dragStart;
};
