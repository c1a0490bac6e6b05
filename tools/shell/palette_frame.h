// The floating frame of the editor's tool palette (CPaletteMiniFrame): no
// resize border, a caption glyph that cycles the palette's column count, half
// transparent while dragged, and a drop shadow (CShadowWnd) behind it. The
// transparency and the shadow need a compositing manager.
#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/win/wintypes.h"

// What the palette offers its floating frame (CKXDockToolbar implements it).
class IPaletteBar {
 public:
  virtual ~IPaletteBar() = default;
  virtual int GetColumnCount() const = 0;
  // Ignored when it equals the current count or is 0 or less.
  virtual void SetColumnCount(int columns) = 0;
};

// The column count after columns: one more, from above 5 back to 2.
int NextPaletteColumnCount(int columns);

// True when windows can be translucent: a compositing manager runs and the
// screen has more than 8 bits a pixel.
bool LayeredWindowsAvailable();

class CShadowWnd : public QWidget {
 public:
  static constexpr int kMarginLeft = 2, kMarginTop = 2, kMarginRight = 2, kMarginBottom = 5;
  static constexpr int kRadius = 4;
  static constexpr BYTE kAlpha = 64;
  // How long after a reposition the order and frame are still checked.
  static constexpr int kStackWatchMs = 10000;

  // The shadow of owner; it is hidden (and paints nothing) when layered
  // windows are not available.
  explicit CShadowWnd(QWidget* owner);

  bool IsEnabled() const { return m_bEnabled; }
  // Shown below the owner at its rectangle grown by the margins, or hidden.
  void Reposition(bool show);
  // The picture the shadow shows, for a size (transparent where the owner is).
  QImage RenderShadow(const QSize& size) const;
  // True when the shadow lies directly below its owner's top-level window.
  bool IsJustBelowOwner() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void Restack();

  QPointer<QWidget> m_owner;
  bool m_bEnabled = false;
  // The window manager frames and stacks a window when it gets to it, which
  // on a busy machine can be seconds later; until then the order is checked.
  QTimer m_stackWatch;
  QElapsedTimer m_sinceReposition;
  QColor m_clrInner{0xA0, 0xA0, 0xA0};
  QColor m_clrOuter{0, 0, 0};
};

class CPaletteMiniFrame : public QWidget {
 public:
  explicit CPaletteMiniFrame(QWidget* owner = nullptr);
  ~CPaletteMiniFrame() override;

  // The palette floating in this frame (the frame takes the widget).
  void SetBar(QWidget* bar, IPaletteBar* columns);
  QWidget* GetBar() const { return m_bar; }
  CShadowWnd* GetShadow() const { return m_shadow; }

  int GetCaptionHeight() const { return m_nCaptionHeight; }
  QSize GetMinSize() const { return QSize(m_nCaptionHeight + 23, m_nCaptionHeight + 23); }
  // Where the glyph sits in the caption.
  QRect GetCaptionButtonRect() const;
  // The glyph's click: the next column count.
  void OnCaptionButton();
  // The look of a drag: half transparent while it lasts, when possible.
  void OnCapture(bool dragging);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void Layout();

  QPointer<QWidget> m_bar;
  IPaletteBar* m_columns = nullptr;
  CShadowWnd* m_shadow = nullptr;
  QPixmap m_glyph;
  int m_nCaptionHeight = 24;
  bool m_dragging = false;
  QPoint m_dragOffset;
};
