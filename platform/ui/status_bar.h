// A status bar with elements by id: text panes with icons, check boxes,
// embedded widgets, on the left or on the extended (right) side. Clickable
// elements run their ids; the update pass sets their states.
#pragma once

#include <QStatusBar>
#include <QToolButton>

#include <map>

#include "platform/ui/frame_wnd.h"

class QCheckBox;
class QSlider;

namespace qv {

class CStatusBarPane : public QToolButton {
 public:
  CStatusBarPane(UINT id, const QString& text, bool isStatic, const QIcon& icon, const QString& longest);

  UINT GetID() const { return id_; }
  bool IsStatic() const { return static_; }
  void SetText(const QString& text) { setText(text); }
  QString GetText() const { return text(); }
  void SetIcon(const QIcon& icon);
  void Redraw() { update(); }
  // Wide enough for the longest text it is meant to show.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  // Icon and text from the left; a clickable pane shows its button look.
  void paintEvent(QPaintEvent* e) override;

 private:
  UINT id_;
  bool static_;
  QString longest_;
};

// A slider with step buttons: moving it (by hand or by a step) runs its id.
class CZoomSlider : public QWidget {
 public:
  CZoomSlider(UINT id, int width, QWidget* parent = nullptr);

  UINT GetID() const { return id_; }
  void SetZoomButtons(bool on = true);
  void SetRange(int min, int max);
  int GetRangeMin() const;
  int GetRangeMax() const;
  // Setting the position from code does not run the command.
  void SetPos(int pos, bool redraw = true);
  int GetPos() const;
  // A step button moves the position by the page size.
  void SetPageSize(int size) { page_ = size > 0 ? size : 1; }
  int GetPageSize() const { return page_; }
  void StepUp() { Step(+1); }
  void StepDown() { Step(-1); }
  QSlider* GetSlider() const { return slider_; }
  QToolButton* GetStepButton(bool up) const { return up ? plus_ : minus_; }

 private:
  void Step(int direction);
  void Run();

  UINT id_;
  QSlider* slider_;
  QToolButton* minus_;
  QToolButton* plus_;
  int page_ = 1;
  bool fromCode_ = false;
};

class CStatusBar : public QStatusBar, public CCmdUIClient {
 public:
  explicit CStatusBar(QWidget* parent = nullptr);

  CStatusBarPane* AddPane(UINT id, const QString& text, bool isStatic = true, const QIcon& icon = QIcon(),
                          const QString& longest = QString(), bool extended = false);
  QCheckBox* AddCheckBox(UINT id, const QString& text, bool extended = false);
  // Any widget, the zoom slider too; the bar owns it.
  void AddElement(UINT id, QWidget* widget, bool extended = false);
  void AddSeparator(bool extended = false);

  QWidget* FindElement(UINT id) const;
  CStatusBarPane* FindPane(UINT id) const { return dynamic_cast<CStatusBarPane*>(FindElement(id)); }

  void OnUpdateCmdUI(CCmdUpdater& updater) override;

 private:
  void Put(UINT id, QWidget* widget, bool extended);
  std::map<UINT, QWidget*> elements_;
};

}  // namespace qv
