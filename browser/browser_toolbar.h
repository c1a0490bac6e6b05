// CBrowserToolBar: the bar above the list. Its first row holds the tree
// toggle, Back, Forward, Parent, the address bar, Refresh, the folder mode
// and "More"; the second row the list's file buttons. It keeps the folder
// history behind Back and Forward. CQuorvaneShowsShellBreadcrumb is the
// address bar (gpAddressBar).
#pragma once

#include <vector>

#include "foundation/tstring.h"
#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/shell/shell_breadcrumb.h"

class CQVFlatButton;
class CPictureListView;

class CQuorvaneShowsShellBreadcrumb : public CBrowserShellBreadcrumb {
  Q_OBJECT
 public:
  explicit CQuorvaneShowsShellBreadcrumb(QWidget* parent = nullptr);
  void SetList(CPictureListView* list) { m_pList = list; }
  // While set, a change of the selection does not navigate.
  void SetChanging(bool on) { m_bChanging = on; }
  bool IsChanging() const { return m_bChanging; }

 protected:
  void OnSelectionChanged(const QString& path) override;

 private:
  CPictureListView* m_pList = nullptr;
  bool m_bChanging = false;
};

// The visited folders: a current index, the forward part dropped when a new
// folder is visited from the middle.
class CFolderHistory {
 public:
  // False when path is the current entry already.
  bool Add(const TStringW& path);
  bool CanBack() const { return m_nCurrent > 0; }
  bool CanForward() const { return m_nCount > 0 && m_nCurrent < m_nCount - 1; }
  // The entry moved to; empty when the history is empty.
  TStringW Back();
  TStringW Forward();
  int GetCount() const { return m_nCount; }
  int GetCurrent() const { return m_nCurrent; }
  int GetCapacity() const { return static_cast<int>(m_entries.size()); }
  const TStringW& At(int i) const { return m_entries[i]; }

 private:
  void Grow(int capacity);
  std::vector<TStringW> m_entries = std::vector<TStringW>(2);
  int m_nCount = 0;
  int m_nCurrent = -1;
};

class CBrowserToolBar : public CQVDialogBar {
 public:
  enum : UINT {
    IDD = 405,
    IDC_ADDRESS = 1057,
    IDC_TREE = 1055,
    IDC_BACK = 1066,
    IDC_FORWARD = 1060,
    IDC_PARENT = 1059,
    IDC_REFRESH = 1065,
    IDC_MODE = 1082,
    IDC_MORE = 1061,
    IDC_SELECT_ALL = 1063,
    IDC_DESELECT = 1078,
    IDC_CONDITION = 1067,
    IDC_DELETE = 1079,
    IDC_CUT = 1062,
    IDC_COPY = 1076,
    IDC_PASTE = 1077,
    IDC_NEW_FOLDER = 1084,
    IDC_RENAME = 1085,
    IDC_PRINT = 1086,
    IDC_EXPORT = 1083,
    IDC_TEST = 1456,
    IDC_HIDE = 1064,
  };
  explicit CBrowserToolBar(QWidget* parent = nullptr);
  ~CBrowserToolBar() override;

  bool Create(qv::CFrameWnd* frame, CPictureListView* list);
  qv::CDialog* GetFormDialog() const { return GetForm(); }
  void TranslateUI();
  void TranslateToolsMenu();
  void ExpandRow();
  void CollapseRow();
  bool IsExpanded() const { return m_bExpanded; }
  bool IsAutoCollapse() const { return m_bAutoCollapse; }
  void SetAutoCollapse(bool on) { m_bAutoCollapse = on; }
  void AddToHistory(const WCHAR* path);
  const CFolderHistory& GetHistory() const { return m_history; }
  bool IsNavigating() const { return m_bNavigating; }
  void UpdateButtons();
  void UpdateModeButton();
  void SetTreeButton(bool paneVisible);
  // Runs a button's command as its click does (the frame's accelerators too).
  bool RunButton(UINT id);
  CQuorvaneShowsShellBreadcrumb* GetAddressBar() const { return m_pAddress; }
  CQVFlatButton* GetButton(UINT id) const;

  void OnBack();
  void OnForward();
  void OnParent();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void EnableHistoryButtons();
  void FitRows();
  void Navigate(const TStringW& path);
  void FocusList();
  CQuorvaneShowsShellBreadcrumb* m_pAddress = nullptr;
  CPictureListView* m_pList = nullptr;
  QWidget* m_pRow2 = nullptr;
  bool m_bExpanded = false;
  bool m_bNavigating = false;
  bool m_bAutoCollapse = true;
  CFolderHistory m_history;
};

extern CBrowserToolBar* gpToolBar;
extern CQuorvaneShowsShellBreadcrumb* gpAddressBar;
