// An outlook bar: pages in a stack with a row of icon tabs; a hook runs
// before a tab becomes active and may keep the current one.
#pragma once

#include <QIcon>

#include <functional>
#include <vector>

#include "platform/ui/dock_pane.h"

class QButtonGroup;
class QTimer;
class QStackedWidget;
class QToolButton;

namespace qv {

class COutlookBar : public CDockablePane {
 public:
  explicit COutlookBar(QWidget* parent = nullptr);

  // The bar owns page; returns the tab's index.
  int AddTab(QWidget* page, const QString& caption, const QIcon& icon = QIcon());
  int GetTabCount() const { return static_cast<int>(tabs_.size()); }
  QWidget* GetTab(int index) const;
  int GetActiveTab() const;
  // False for a bad index or when the hook refuses.
  bool SetActiveTab(int index);
  void SetTabText(int index, const QString& text);
  QString GetTabText(int index) const;
  QToolButton* GetTabButton(int index) const;

  // Before tab index becomes active; false keeps the current tab.
  virtual bool OnBeforeTabActivate(int index);

  // Sliding away: the bar narrows by a tenth of its width every 15 ms, ten
  // times (or until narrower than a step), then onSlidOut runs (the frame
  // hides it). SlideBack shows it again at the width it had.
  void BeginSlideOut();
  bool IsSlidingOut() const;
  void SlideOutStep();
  void SlideBack();
  std::function<void()> onSlidOut;
  int m_nSlideSteps = 0;  // steps left
  int m_nSlideWidth = 0;  // the width before the slide-out
  int m_nSlideStep = 0;   // pixels per step

 private:
  QStackedWidget* stack_;
  QWidget* tabRow_;
  QButtonGroup* group_;
  std::vector<QToolButton*> tabs_;
  QTimer* slideTimer_ = nullptr;
};

}  // namespace qv
