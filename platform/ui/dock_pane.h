// Docking panes over QDockWidget: caption, id as object name (the name its
// saved layout knows it by), default size, pane styles, tabbing and docking
// beside another pane, width changes for slide-out animations.
#pragma once

#include <QDockWidget>
#include <QPointer>

#include "platform/ui/frame_wnd.h"

namespace qv {

// Pane styles with the control library's bits.
constexpr DWORD PANE_STYLE_FLOAT = 0x1;
constexpr DWORD PANE_STYLE_AUTOHIDE = 0x2;
constexpr DWORD PANE_STYLE_RESIZE = 0x4;
constexpr DWORD PANE_STYLE_CLOSE = 0x8;
constexpr DWORD PANE_STYLE_ALL = 0xF;

class CDockablePane : public QDockWidget {
 public:
  explicit CDockablePane(QWidget* parent = nullptr);

  // Joins frame's docking area through OnCreate (-1 fails it). A pane that
  // does not persist is left out of the saved layout.
  bool Create(const QString& caption, CFrameWnd* frame, const QSize& defaultSize, UINT id,
              Qt::DockWidgetArea area = Qt::RightDockWidgetArea, DWORD paneStyle = PANE_STYLE_ALL,
              bool persistent = true);
  virtual int OnCreate() { return 0; }

  UINT GetID() const { return id_; }
  CFrameWnd* GetFrame() const { return frame_; }
  DWORD GetPaneStyle() const { return style_; }
  bool IsPersistent() const;
  QSize GetDefaultSize() const { return defaultSize_; }
  QSize sizeHint() const override;

  void DockToFrameWindow(Qt::DockWidgetArea area);
  // This pane becomes a tab of target's group; activate brings it to the front.
  bool AttachToTabWnd(CDockablePane* target, bool activate = true);
  // Docks this pane beside other (right of it, or below for Qt::Vertical).
  bool DockPaneBeside(CDockablePane* other, Qt::Orientation orientation = Qt::Horizontal);
  void ShowPane(bool show, bool delay = false, bool activate = true);

  // The width of a pane docked left or right (a slide-out steps it).
  void SetPaneWidth(int width);
  int GetPaneWidth() const { return width(); }

 private:
  QPointer<CFrameWnd> frame_;
  UINT id_ = 0;
  DWORD style_ = PANE_STYLE_ALL;
  QSize defaultSize_{200, 200};
  QWidget* slimTitle_ = nullptr;
  int titleWidth_ = 0;
};

}  // namespace qv
