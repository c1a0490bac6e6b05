// CNavigationBar: the viewer's bar along the bottom edge: one row of large
// picture buttons placed symmetrically about the Play button, the two zoom
// buttons repeating while held (frame timers 1 and 2).
#pragma once

#include <QAbstractButton>

#include <map>

#include "platform/ui/toolbar.h"
#include "platform/ui/toolbar_images.h"

class CNavigationBar;

// A button drawing its own strip: 0 disabled, 1 normal, 2 hot, 3 pressed.
class CNavigationToolbarButton : public QAbstractButton {
 public:
  CNavigationToolbarButton(UINT id, UINT image, const QSize& size, float scale, CNavigationBar* bar);
  UINT GetID() const { return m_id; }
  // An image strip shown instead while set (pause, exit full screen, music off).
  void SetAlternate(UINT image);
  void UseAlternate(bool on);
  bool IsAlternate() const { return m_alt; }
  QSize sizeHint() const override { return m_size; }
  // The look the button shows now (index into its strip).
  int GetLook() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEvent* e) override;
  void leaveEvent(QEvent* e) override;
  CNavigationBar* m_bar;

 private:
  UINT m_id;
  QSize m_size;
  qv::CToolBarImages m_images, m_altImages;
  bool m_alt = false;
  bool m_hot = false;
};

// Repeats its frame timer while held.
class CNavigationToolbarTimerButton : public CNavigationToolbarButton {
 public:
  CNavigationToolbarTimerButton(UINT id, UINT image, const QSize& size, float scale, CNavigationBar* bar, UINT timer)
      : CNavigationToolbarButton(id, image, size, scale, bar), m_timer(timer) {}
  static constexpr UINT kRepeatMs = 80;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  UINT m_timer;
};

class CNavigationBar : public qv::CToolBar {
 public:
  explicit CNavigationBar(QWidget* parent = nullptr);
  bool CreateBar(qv::CFrameWnd* frame);

  float GetScale() const { return m_scale; }
  int GetRowHeight() const { return static_cast<int>(m_scale * 80); }
  QSize CalcSize(bool vertical) override;
  void AdjustLocations() override;
  void SetButtonStyle(int index, UINT style) override;
  CNavigationToolbarButton* GetNavButton(UINT id) const;
  QString GetTip(UINT id) const;
  // Re-reads the looks that follow the frame's state.
  void UpdateLooks();
  bool IsZoomHeld() const { return m_zoomHeld; }
  void SetZoomHeld(bool held) { m_zoomHeld = held; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  float m_scale = 1.0f;
  std::map<UINT, CNavigationToolbarButton*> m_buttons;
  std::map<UINT, QString> m_tips;
  bool m_zoomHeld = false;
};
