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
  UINT GetID() const { return id_; }
  // An image strip shown instead while set (pause, exit full screen, music off).
  void SetAlternate(UINT image);
  void UseAlternate(bool on);
  bool IsAlternate() const { return alt_; }
  QSize sizeHint() const override { return size_; }
  // The look the button shows now (index into its strip).
  int GetLook() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEvent* e) override;
  void leaveEvent(QEvent* e) override;
  CNavigationBar* bar_;

 private:
  UINT id_;
  QSize size_;
  qv::CToolBarImages images_, altImages_;
  bool alt_ = false;
  bool hot_ = false;
};

// Repeats its frame timer while held.
class CNavigationToolbarTimerButton : public CNavigationToolbarButton {
 public:
  CNavigationToolbarTimerButton(UINT id, UINT image, const QSize& size, float scale, CNavigationBar* bar, UINT timer)
      : CNavigationToolbarButton(id, image, size, scale, bar), timer_(timer) {}
  static constexpr UINT kRepeatMs = 80;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  UINT timer_;
};

class CNavigationBar : public qv::CToolBar {
 public:
  explicit CNavigationBar(QWidget* parent = nullptr);
  bool CreateBar(qv::CFrameWnd* frame);

  float GetScale() const { return scale_; }
  int GetRowHeight() const { return static_cast<int>(scale_ * 80); }
  QSize CalcSize(bool vertical) override;
  void AdjustLocations() override;
  void SetButtonStyle(int index, UINT style) override;
  CNavigationToolbarButton* GetNavButton(UINT id) const;
  QString GetTip(UINT id) const;
  // Re-reads the looks that follow the frame's state.
  void UpdateLooks();
  bool IsZoomHeld() const { return zoomHeld_; }
  void SetZoomHeld(bool held) { zoomHeld_ = held; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  float scale_ = 1.0f;
  std::map<UINT, CNavigationToolbarButton*> buttons_;
  std::map<UINT, QString> tips_;
  bool zoomHeld_ = false;
};
