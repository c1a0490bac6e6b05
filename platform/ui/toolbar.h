// Toolbars built from id lists and image strips. Buttons run their ids
// through the frame; the update pass gives each button a style that passes
// through the virtual SetButtonStyle, so a toolbar can overrule it.
#pragma once

#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <vector>

#include "platform/ui/frame_wnd.h"
#include "platform/ui/toolbar_images.h"

class QMenu;

namespace qv {

// Button styles with their Windows values.
constexpr UINT TBBS_BUTTON = 0x0000;
constexpr UINT TBBS_SEPARATOR = 0x0001;
constexpr UINT TBBS_CHECKBOX = 0x0002;
constexpr UINT TBBS_CHECKED = 0x10000;
constexpr UINT TBBS_DISABLED = 0x40000;

class CToolBar;

// A button kept by its creator and copied into a toolbar by ReplaceButton.
class CToolbarButtonTemplate {
 public:
  virtual ~CToolbarButtonTemplate() = default;
  virtual QWidget* CreateWidget(CToolBar* bar) const = 0;
};

class CToolBar : public QToolBar, public CCmdUIClient {
 public:
  explicit CToolBar(QWidget* parent = nullptr);
  ~CToolBar() override;

  // ids in order, 0 a separator; the k-th button takes image k of the strips.
  // barId names the bar in the saved layout. False when frame is null; a
  // button whose picture is missing (or blank) shows its command's text.
  bool LoadToolBar(CFrameWnd* frame, UINT barId, const std::vector<UINT>& ids, UINT coldBitmap,
                   UINT hotBitmap = 0, const QSize& imageSize = QSize(16, 16));
  bool LoadButtons(CFrameWnd* frame, UINT barId, const std::vector<UINT>& ids, const CToolBarImages& cold,
                   const CToolBarImages* hot = nullptr);
  CFrameWnd* GetFrame() const { return frame_; }
  UINT GetBarId() const { return barId_; }
  const CToolBarImages& GetColdImages() const { return cold_; }

  int GetCount() const { return static_cast<int>(buttons_.size()); }
  UINT GetItemID(int index) const;  // a drop-down button answers its current tool
  int CommandToIndex(UINT id) const;
  bool IsSeparator(int index) const;
  QWidget* GetButtonWidget(int index) const;
  QIcon GetButtonIcon(int index) const;

  // In place of the button of id; the toolbar owns widget. False for an unknown id.
  bool ReplaceButton(UINT id, QWidget* widget);
  bool ReplaceButton(UINT id, const CToolbarButtonTemplate& button);
  // A button showing the last tool chosen from group (its buttons in a
  // long-press menu); it runs that tool when clicked.
  bool ReplaceWithDropDown(UINT id, CToolBar* group, const QString& text);

  void SetToolBarBtnText(int index, const QString& text, bool showImage = true, bool showText = true);
  QString GetButtonText(int index) const;
  void ShowButtons(UINT firstId, UINT lastId, bool show);
  void HideButtons(UINT firstId, UINT lastId) { ShowButtons(firstId, lastId, false); }
  bool IsButtonVisible(int index) const;

  // Every style change of a button goes through here.
  virtual void SetButtonStyle(int index, UINT style);
  UINT GetButtonStyle(int index) const;

  QString GetButtonToolTip(int index) const;
  void OnUpdateCmdUI(CCmdUpdater& updater) override;

  // The "»" button at the bar's end, shown while some buttons do not fit.
  // Its menu offers each button left out with its picture, text, checked
  // and enabled state; an item clicks that button.
  QToolButton* GetOverflowButton() const { return overflow_; }
  // The menu as it opens now: rebuilt from the buttons left out.
  QMenu* GetOverflowMenu();
  // Left out of the bar for want of room (a hidden button is not).
  bool IsButtonLeftOut(int index) const;

  // Custom layout: the buttons sit on one surface and the toolbar places them
  // itself in AdjustLocations with SetButtonRect; CalcSize gives its size.
  // Switch it on before the buttons are loaded.
  void EnableCustomLayout(bool on);
  bool IsCustomLayout() const { return custom_; }
  virtual QSize CalcSize(bool vertical);
  virtual void AdjustLocations();
  void SetButtonRect(int index, const QRect& rect);
  QRect GetButtonRect(int index) const;
  QSize GetButtonSize(int index) const;
  // The size of the toolbar's own buttons (a control put in a button's
  // place may be larger and does not count).
  int GetColumnWidth() const;
  int GetRowHeight() const;
  bool IsDocked() const { return !isFloating(); }
  // Asks for a new size and placement after a change of layout values.
  void RecalcCustomLayout();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Button {
    UINT id = 0;
    bool separator = false;
    QWidget* widget = nullptr;
    QAction* slot = nullptr;  // the toolbar's place of the widget
    int image = -1;
    UINT style = TBBS_BUTTON;
    bool visible = true;
    QPointer<CToolBar> group;  // drop-down tools
    UINT current = 0;
    bool replaced = false;  // a control of its own in the button's place
  };
  class Surface;

  QToolButton* MakeButton(int index);
  QString CommandLabel(UINT id) const;
  void ShowTextWithoutPicture(int index);
  QSizePolicy::Policy ButtonPolicy() const;
  void OnOrientation();
  void PlaceWidget(int index, QWidget* widget);
  void RunButton(int index);
  QIcon IconFor(const CToolBar* bar, int image) const;
  void MakeOverflowButton();
  void ShowOverflowMenu();

  QPointer<CFrameWnd> frame_;
  UINT barId_ = 0;
  CToolBarImages cold_;
  CToolBarImages hot_;
  std::vector<Button> buttons_;
  bool custom_ = false;
  Surface* surface_ = nullptr;
  QPointer<QToolButton> overflow_;
  QMenu* overflowMenu_ = nullptr;
};

}  // namespace qv
