// The caption bar: the window's title with caption buttons on the right;
// each button runs its id through the frame and shows its update state.
#pragma once

#include <QToolBar>
#include <QToolButton>

#include <vector>

#include "platform/ui/frame_wnd.h"

class QLabel;

class CQVCaptionButton : public QToolButton {
 public:
  explicit CQVCaptionButton(UINT id) : id_(id) {}
  UINT GetID() const { return id_; }
  // Where it is on the screen (menus open below it).
  QRect GetScreenRect() const;

 private:
  UINT id_;
};

class CQVRibbonBar : public QToolBar, public qv::CCmdUIClient {
 public:
  explicit CQVRibbonBar(QWidget* parent = nullptr);

  // Docks above everything else of frame.
  bool Create(qv::CFrameWnd* frame, UINT id = 59398);
  // text is shown beside the icon (none when empty); toolTip is the hint.
  CQVCaptionButton* AddCaptionButton(const QString& text, const QString& toolTip, UINT id, const QIcon& icon);
  CQVCaptionButton* FindCaptionButton(UINT id) const;
  int GetCaptionButtonCount() const { return static_cast<int>(buttons_.size()); }
  QString GetCaptionText() const;

  void OnUpdateCmdUI(qv::CCmdUpdater& updater) override;

 private:
  qv::CFrameWnd* frame_ = nullptr;
  QLabel* title_;
  std::vector<CQVCaptionButton*> buttons_;
};
