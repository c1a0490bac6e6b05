// The interface library's dialog bases: CQVDialog (skinned dialog),
// CQVPropertyPage (settings pages that load and save themselves),
// CQVDialogBar / CKXDialogBar (a form in a docking pane) and the helpers that
// fit controls to their translated texts.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/ui/ddx.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dock_pane.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/prop_sheet.h"

using qv::CDataExchange;

class CQVDialog : public qv::CDialog {
 public:
  explicit CQVDialog(UINT idd, QWidget* parent = nullptr);
};

class CQVPropertyPage : public qv::CPropertyPage {
 public:
  explicit CQVPropertyPage(UINT idd) : qv::CPropertyPage(idd) {}

  // Fills the page's members; bDefault asks for the default values.
  virtual void LoadSetting(bool bDefault) { (void)bDefault; }
  // Stores and applies the members.
  virtual void SaveSetting() {}
  // Asks before the defaults are restored; true when the user agrees.
  bool QueryDefault();
  void EnableApplyButton(bool enable) { SetModified(enable); }

  BOOL OnApply() override;

 protected:
  void OnPageBuilt() override;
};

// A form of controls in a docking pane: its buttons run their ids through
// the frame's commands and show the states the frame's handlers give.
class CQVDialogBar : public qv::CDockablePane, public qv::CCmdUIClient {
 public:
  explicit CQVDialogBar(QWidget* parent = nullptr);

  // form is the embedded dialog the bar shows (taken over by the bar).
  bool Create(const QString& caption, qv::CFrameWnd* frame, qv::CDialog* form, UINT id,
              Qt::DockWidgetArea area = Qt::TopDockWidgetArea);
  qv::CDialog* GetForm() const { return form_; }
  QWidget* GetDlgItem(UINT id) const;
  // Buttons the frame's handlers answer for show their states.
  void OnUpdateCmdUI(qv::CCmdUpdater& updater) override;

 private:
  std::vector<UINT> routed_;
  qv::CDialog* form_ = nullptr;
};

class CKXDialogBar : public CQVDialogBar {
 public:
  using CQVDialogBar::CQVDialogBar;
};

// Numbers and text; on saving, an empty text leaves the member alone.
void QV_DDX_Text(CDataExchange* pDX, UINT id, int& value);
void QV_DDX_Text(CDataExchange* pDX, UINT id, double& value);
void QV_DDX_Text(CDataExchange* pDX, UINT id, QString& value);

// Widens labels, buttons, check boxes and radio buttons under parent to fit
// their current (translated) texts; never narrows them.
void QVSetCtrlWidth(QWidget* parent);
// Lays the controls of ids out in a row from the first one's left edge, gap
// pixels apart, each vertically centred on the first. Missing ids are skipped.
void QVMoveWindows(QWidget* parent, std::initializer_list<UINT> ids, int gap = 0);
